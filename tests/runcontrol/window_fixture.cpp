/*
 * Sets up and tears down the main window's tests and gives them helpers for the log and system
 * databases, the maintenance lock's holder, the warning boxes, the user's settings file and
 * screenshots. SetUp fills the work area in the shared process state before a test builds the
 * window. TearDown unloads the window and flushes deferred deletes before the base teardown runs.
 * openSysDb must run before lockHolder, since lockHolder reads the file that sysDb names.
 */
#include "window_fixture.h"

#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "runcontrol/m000f.h"

#include "support/sysdb_fixture.h"

#include "db/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace vqmtest {

void WindowTest::SetUp() {
  VqmTest::SetUp();
  writePasswords(appPath());
  vqm::ProcessState& s = vqm::g();
  s.lngWorkLeft = 0;
  s.lngWorkTop = 0;
  // The work area is 1920 by 1080 with each pixel taken as 15 units, giving 28800 by 16200, so a
  // window sized in those units fits inside it.
  s.lngWorkWidth = 1920 * 15;
  s.lngWorkHeight = 1080 * 15;
}

void WindowTest::TearDown() {
  vqm::unloadM000F();
  // Widgets queued with deleteLater while the window unloads are destroyed here, before the base
  // teardown, and are not left for the next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VqmTest::TearDown();
}

void WindowTest::createLog(const std::vector<std::pair<int, int>>& rows) {
  const QString file = path("Vqm.Mdb");
  createLogDb(file, testPassword("S"));
  // With no rows the file stays as createLogDb made it and is never reopened.
  if (rows.empty()) return;
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, testPassword("S"));
  for (const auto& [run, seq] : rows) {
    // I000 and I001 are always written as 0; only the pair (L000, L001) differs from row to row.
    d.execute("INSERT INTO T000 (L000, L001, I000, I001) VALUES (?, ?, 0, 0)", {run, seq});
  }
  ws.close();
}

void WindowTest::openSysDb(const QString& holder) {
  sysDb = path("VQSYS.MDB");
  createSysDb(sysDb, testPassword("S"));
  vqm::g().strSysDbPath[0] = sysDb;
  QString msg;
  // A failed open returns from this helper before the UPDATE, and the message that s000opn filled
  // in is printed.
  ASSERT_EQ(vqm::s000opn(msg), 0) << msg.toStdString();
  vqm::g().dbSlot[vqm::slotSys].execute("UPDATE lock SET M010 = ? WHERE A000 = 'Maintenance'",
                                        {holder});
}

QString WindowTest::lockHolder() {
  db::Workspace ws;
  db::Database d = ws.openDatabase(sysDb, false, true, testPassword("S"));
  const db::QueryResult r = d.query("SELECT M010 FROM lock WHERE A000 = 'Maintenance'");
  // A missing row gives the marker "<no row>" rather than "", so a test can tell a deleted row
  // from a free lock.
  const QString holder = r.rows.empty() ? QStringLiteral("<no row>") : r.rows[0][0].toString();
  ws.close();
  return holder;
}

QStringList WindowTest::warnings() const {
  QStringList out;
  for (const ui::Box& b : boxes) {
    // Only boxes whose text starts with the unexpected-value prefix are kept; every other box is
    // left out.
    if (b.text.startsWith(QStringLiteral("予期しない"))) out << b.text;
  }
  return out;
}

QString WindowTest::programParent() const {
  const QString app = appPath();
  // Keeps everything up to and including the last '/': "/t/vq/Sys" gives "/t/vq/". With no '/',
  // lastIndexOf gives -1 and the result is empty.
  return app.left(app.lastIndexOf(QLatin1Char('/')) + 1);
}

void WindowTest::writeUserSettings(const QByteArray& bytes) {
  const QString file = vqm::g().settingsStore.userFile(vqm::regApp());
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile out(file);
  // Truncate makes the file hold exactly the given bytes, with no tail left from earlier settings.
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write(bytes);
}

QString WindowTest::artifactFolder() {
  QString folder = qEnvironmentVariable("VQM_TEST_ARTIFACTS");
  // The environment variable wins over the directory compiled in; mkpath then makes the folder and
  // its parents if they are missing.
  if (folder.isEmpty()) folder = QStringLiteral(VQM_TEST_ARTIFACTS_DIR);
  QDir().mkpath(folder);
  return folder;
}

QImage WindowTest::screenshot(QWidget& window, const QString& name) {
  const QImage image = window.grab().toImage();
  // The file is named after name with ".png" added. A failed save is not reported, and the image
  // is returned either way.
  image.save(QDir(artifactFolder()).filePath(name + QStringLiteral(".png")));
  return image;
}

}  // namespace vqmtest
