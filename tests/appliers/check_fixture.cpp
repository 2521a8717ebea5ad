/*
 * Test base that sets up the slot globals an applier works with. SetUp creates the log database,
 * opens it and its table T000 in the log slot, and installs a progress window that records what it
 * is shown. TearDown closes every database. During a test, data files are made with openDatabase,
 * filled with addRows or addRecord, and opened into recordset slots with openTable. rows, records
 * and progressTexts turn tables, log rows and progress texts into strings the tests can compare,
 * and clearRecords resets the log and the texts between the steps of one test.
 */
#include "check_fixture.h"

#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "support/sysdb_fixture.h"

#include "text/dayserial.h"

#include <QDate>
#include <QFile>
#include <QWidget>

#include <memory>

namespace appliertest {

using vqm::g;

namespace {

// Progress window that keeps every text it is given as "panel/line". Each carriage return becomes
// "^", so a multi-line text still compares as one string.
class RecordingProgress : public QWidget, public vqm::Progress {
 public:
  void setProgressText(const QString& panel, const QString& line) override {
    QString shown = panel + QLatin1Char('/') + line;
    texts << shown.replace(QLatin1Char('\r'), QLatin1Char('^'));
  }
  void setCancelEnabled(bool enabled) override { cancel = enabled; }
  bool cancelEnabled() const override { return cancel; }
  void unload() override {}

  QStringList texts;
  // Cancelling starts out enabled. The code under test can switch it with setCancelEnabled and
  // read it back with cancelEnabled.
  bool cancel = true;
};

// Null becomes "-", and a date-time is cut to its date, so midnight on 2020-04-01 reads
// "2020-04-01". Every other value goes through QVariant::toString.
QString cell(const QVariant& v) {
  if (db::isNull(v)) return QStringLiteral("-");
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
  return v.toString();
}

}  // namespace

void SlotTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::ensureWidgetApplication();
  vqmtest::writePasswords(appPath());
  vqmtest::createLogDb(path("Vqm.Mdb"), vqmtest::testPassword("S"));
  int err = 0;
  QString msg;
  // dbopen reports failure through err and msg; the assertion prints msg.
  vqm::dbopen(path("Vqm.Mdb"), vqm::slotLog, false, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  vqm::rsopen("T000", vqm::slotLog, vqm::slotLog, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  g().Lab8 = 1;
  // The global progress window is replaced with the recording one, which progressTexts and
  // clearRecords later find by dynamic_cast.
  g().frmProgress = std::make_unique<RecordingProgress>();
}

void SlotTest::TearDown() {
  vqm::dballclose();
  VqmTest::TearDown();
}

void SlotTest::openDatabase(int dbslot, const QString& file,
                            const std::vector<db::TableDef>& tables) {
  int err = 0;
  QString msg;
  // Every slot that still holds this file is closed first, so the file is not removed and rebuilt
  // while a slot has it open.
  for (int slot = 0; slot < vqm::kDbSlotCount; ++slot) {
    db::Database& d = g().dbSlot[slot];
    if (d.isSet() && d.isOpen() && d.name() == path(file)) vqm::dbclose(slot, err, false, msg);
  }
  QFile::remove(path(file));
  // The password comes from the letter of the slot the file will be opened into, so the dbopen on
  // that slot that follows can open it.
  vqmtest::createDatabase(path(file), vqm::dpwd(vqm::pwdLetter(dbslot)), tables);
  vqm::dbopen(path(file), dbslot, false, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

void SlotTest::openTable(int rsslot, int dbslot, const QString& table) {
  int err = 0;
  QString msg;
  vqm::rsopen(table, rsslot, dbslot, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

void SlotTest::addRows(int dbslot, const QString& table, const std::vector<QVariantList>& rows) {
  sample::addRows(g().dbSlot[dbslot], table, rows);
}

void SlotTest::addRecord(int dbslot, const QString& table, const QVariantMap& values) {
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(table);
  rs.addNew();
  // Only the named fields are set; the others keep their defaults.
  for (auto it = values.begin(); it != values.end(); ++it) rs.setValue(it.key(), it.value());
  rs.update();
  rs.close();
}

void SlotTest::placeOn(int rsslot, const QString& index, const QVariantList& key) {
  db::Recordset& rs = g().rsSlot[rsslot];
  rs.setIndex(index);
  // This is an equality seek on the chosen index. The assertion fails the test when no row
  // matches, and the recordset stays on that index either way.
  rs.seek("=", key);
  ASSERT_FALSE(rs.noMatch());
}

QStringList SlotTest::rows(int dbslot, const QString& table) {
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(table);
  // Rows come out in Key00 order; every table these fixtures build has that index.
  rs.setIndex("Key00");
  QStringList out;
  // An empty table returns an empty list before any move on the recordset.
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    // Each field is read by position and passed through cell.
    for (int i = 0; i < rs.fieldCount(); ++i) line << cell(rs.value(i));
    out << line.join('|');
  }
  rs.close();
  return out;
}

QString SlotTest::description(int dbslot, const QString& table) {
  // The Description property holds the update number in its first four characters, which the tests
  // compare with left(4).
  return g().dbSlot[dbslot].property(table, "", "Description").toString();
}

void SlotTest::setDescription(int dbslot, const QString& table, const QString& text) {
  g().dbSlot[dbslot].setProperty(table, "", "Description", text);
}

QStringList SlotTest::records() {
  const db::QueryResult r = g().dbSlot[vqm::slotLog].query(
      "SELECT I000, A010, A011, A012, M010, M011, I001 FROM T000 ORDER BY L000, L001");
  QStringList out;
  for (const QVariantList& row : r.rows) {
    QStringList cells;
    for (const QVariant& v : row) cells << v.toString();
    out << cells.join('|').replace(QLatin1Char('\r'), QLatin1Char('^'));
  }
  return out;
}

QStringList SlotTest::progressTexts() const {
  const auto* p = dynamic_cast<const RecordingProgress*>(g().frmProgress.get());
  // Returns an empty list when the installed progress window is not the recording one.
  return p != nullptr ? p->texts : QStringList();
}

void SlotTest::clearRecords() {
  g().dbSlot[vqm::slotLog].execute("DELETE FROM T000");
  // Texts are cleared only when the recording progress window is installed; the log rows go either
  // way.
  if (auto* p = dynamic_cast<RecordingProgress*>(g().frmProgress.get())) p->texts.clear();
}

}  // namespace appliertest
