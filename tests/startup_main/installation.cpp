#include "installation.h"

#include "common/registry.h"
#include "common/state.h"

#include "os/files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <iostream>

namespace vqmtest {

// Truncate makes an existing file exactly the given bytes; an empty array leaves an empty file, as
// the workgroup file needs.
void InstallationTest::writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

void InstallationTest::SetUp() {
  VqmTest::SetUp();
  ASSERT_TRUE(dir_.isValid());
  passwords = sample::randomPasswords();
  layout = std::make_unique<sample::Layout>(
      sample::buildInstallation(dir_.filePath("sample"), passwords, edition));
  for (const auto& [name, value] : sample::environment(*layout)) {
    const QByteArray n = name.toUtf8();
    // Whether the variable was set is kept apart from its value, so TearDown can unset a variable
    // that was absent instead of leaving it set to an empty string.
    savedEnv_.push_back({n, qEnvironmentVariableIsSet(n.constData()), qgetenv(n.constData())});
    qputenv(n.constData(), value.toUtf8());
  }
  // The suite keeps its workgroup file in the program folder; it has no content here.
  writeFile(inProgramFolder("VQSYS.MDW"), QByteArray());
  vqm::ProcessState& s = vqm::g();
  s.strAppPath = layout->appPath;
  s.settingsStore = settings::Store(layout->locations());
}

void InstallationTest::TearDown() {
  // The boxes are printed only for a failed test, so the texts a failing assertion compared
  // against can be seen.
  if (HasFailure()) {
    for (const ui::Box& b : boxes) {
      std::cerr << "box [" << b.title.toStdString() << "] " << b.style << ": "
                << b.text.toStdString() << "\n";
    }
  }
  VqmTest::TearDown();
  for (const SavedVariable& v : savedEnv_) {
    if (v.wasSet) {
      qputenv(v.name.constData(), v.value);
    } else {
      qunsetenv(v.name.constData());
    }
  }
}

QStringList InstallationTest::callsNow() const {
  QFile file(layout->recordFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

QStringList InstallationTest::calls(int count) const {
  QElapsedTimer timer;
  timer.start();
  QStringList lines = callsNow();
  // Polls every 5 ms for up to 10 seconds; on timeout it returns what it has, so the caller's
  // comparison fails instead of hanging.
  while (lines.size() < count && timer.elapsed() < 10000) {
    QThread::msleep(5);
    lines = callsNow();
  }
  return lines;
}

QString InstallationTest::setting(const QString& section, const QString& key) const {
  return vqm::GetSetting(vqm::regApp(), section, key, "<missing>");
}

void InstallationTest::writeVqIni(const QStringList& lines) const {
  ASSERT_TRUE(os::writeCp932Lines(layout->vqIni(), lines));
}

}  // namespace vqmtest
