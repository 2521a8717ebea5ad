#include "support/installation.h"

#include "support/sysdb_fixture.h"

#include "common/state.h"
#include "sample/installation.h"

namespace vqmtest {

sample::Passwords samplePasswords() {
  sample::Passwords passwords;
  for (const QString& key : sample::passwordKeys()) passwords[key] = testPassword(key);
  return passwords;
}

void SampleInstallation::SetUp() {
  VqmTest::SetUp();
  ASSERT_NO_THROW(layout_.emplace(sample::buildInstallation(path("sample"), samplePasswords())));
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = layout_->appPath;
  s.settingsStore = settings::Store(layout_->locations());
  // Read again from the installation's own passwords file at the first open.
  s.passwords.clear();
  s.passwordsLoaded = false;
}

}  // namespace vqmtest
