#pragma once

// The main window's tests: a fresh process state (VqmTest) with the passwords, a desktop work
// area that holds the window, and the maintenance log Vqm.Mdb in the program folder.

#include "support/vqm_test.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace vqmtest {

class WindowTest : public VqmTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Vqm.Mdb with its empty log table; rows of (L000, L001) added when given.
  void createLog(const std::vector<std::pair<int, int>>& rows = {});
  // VQSYS.MDB opened into slot 1 (s000opn) with the lock row "Maintenance" held by holder.
  void openSysDb(const QString& holder);
  // The holder of the lock row "Maintenance" as the file has it now ("" when free).
  QString lockHolder();

  // The unexpected-value warnings among the boxes so far.
  QStringList warnings() const;
  // The folder that holds the program folder, with its "/".
  QString programParent() const;

  // The user's settings file of this installation, written as given.
  void writeUserSettings(const QByteArray& bytes);

  // The folder for screenshots ($VQM_TEST_ARTIFACTS, else the build's test-artifacts).
  static QString artifactFolder();
  // Renders the window into a PNG file there and returns the image.
  static QImage screenshot(QWidget& window, const QString& name);

  QString sysDb;
};

}  // namespace vqmtest
