#pragma once

// Main's tests run on a sample installation: the program folder with its databases, VQ.ini
// and stand-ins of the suite's programs that record how they were called, and the settings
// and folders the environment points at.

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include "sample/installation.h"
#include "startup/main.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace vqmtest {

class InstallationTest : public VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  vqm::MainResult run(const QString& commandLine) { return vqm::Main(commandLine); }

  // The calls of the stand-ins, each "name<TAB>arg<TAB>arg...": waits until `count` have
  // been recorded (the programs run detached) and returns what is there then.
  QStringList calls(int count) const;
  // The calls recorded so far.
  QStringList callsNow() const;

  QString setting(const QString& section, const QString& key) const;
  void writeVqIni(const QStringList& lines) const;
  QString inProgramFolder(const QString& name) const { return layout->appPath + "/" + name; }

  static void writeFile(const QString& path, const QByteArray& bytes);

  int edition = 0;  // of the sample installation; a fixture sets it before SetUp
  std::unique_ptr<sample::Layout> layout;
  sample::Passwords passwords;

 private:
  QTemporaryDir dir_;
  struct SavedVariable {
    QByteArray name;
    bool wasSet;
    QByteArray value;
  };
  std::vector<SavedVariable> savedEnv_;
};

}  // namespace vqmtest
