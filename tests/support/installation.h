#pragma once

// A complete sample installation (tools/sample) in the test's temporary folder, with the
// process state pointed at it: program folder, settings store and passwords.

#include "support/vqm_test.h"

#include "sample/files.h"
#include "sample/layout.h"

#include <optional>

namespace vqmtest {

// The passwords of a test installation: testPassword of every key.
sample::Passwords samplePasswords();

class SampleInstallation : public VqmTest {
 protected:
  void SetUp() override;

  const sample::Layout& layout() const { return *layout_; }

 private:
  std::optional<sample::Layout> layout_;
};

}  // namespace vqmtest
