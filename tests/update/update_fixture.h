#pragma once

// The update driver's tests: a program folder with the passwords and the maintenance log open
// in slot 19, as a run has it when it calls the driver.

#include "support/vqm_test.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Texts in the failure messages of the tests.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
  return os << s.toStdString();
}

namespace updatetest {

// The lines of the weekday text logs in a folder, without their times.
QString textLogIn(const QString& folder);

class UpdateTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every record as "I000|A010|A011|M010|M011|I001".
  static QStringList records();
  // The lines of the weekday text logs, without their times.
  QString textLog() const;
  // A small database with one table T1 under the password of a letter ("" none).
  QString makeDatabase(const QString& name, const QString& letter);
};

}  // namespace updatetest
