/*
 * Builds the files and slots an applier test runs against and reads the results back. A test calls
 * open before running the applier, then reads rows, targetDescription and log through the same
 * slots the applier used.
 */
#include "applier_fixture.h"

#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include <memory>

namespace appliertest {

using namespace vqm;

QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

QString desc(int updateNo, int kindBits) {
  return sample::description(updateNo, kindBits, QStringLiteral("表"));
}

void ApplierTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  const QString logPath = path(QStringLiteral("Vqm.Mdb"));
  // Removing the three files first keeps a case from seeing rows or records an earlier case left
  // behind.
  for (const QString& file : {logPath, incomingPath(), targetPath()}) QFile::remove(file);
  vqmtest::createLogDb(logPath, vqmtest::testPassword(QStringLiteral("S")));
  int err = 0;
  QString msg;
  dbopen(logPath, slotLog, false, err, false, msg);
  rsopen(QStringLiteral("T000"), slotLog, slotLog, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
  // log() expects 7 in L000 of every record, which is the run number set here.
  g().Lab8 = 7;
}

namespace {

void openSide(const QString& file, int slot, const QString& letter, const db::TableDef& def,
              const QString& description, const Rows& rows) {
  db::TableDef t = def;
  t.properties.push_back({QStringLiteral("Description"), description});
  sample::createDatabase(file, vqmtest::testPassword(letter), {t});
  {
    // Rows are written through a separate workspace that is closed before dbopen, so the slot
    // opens the finished file.
    db::Workspace ws;
    db::Database d = ws.openDatabase(file, false, false, vqmtest::testPassword(letter));
    sample::addRows(d, def.name, rows);
    ws.close();
  }
  int err = 0;
  QString msg;
  dbopen(file, slot, false, err, false, msg);
  rsopen(def.name, slot, slot, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

QString cell(const QVariant& v) {
  if (db::isNull(v)) return QStringLiteral("-");
  if (v.typeId() == QMetaType::QDateTime) {
    const QDateTime dt = v.toDateTime();
    // A midnight time shows as the date alone, for example 2020-04-01, so day() values compare as
    // yyyy-mm-dd; any other time keeps the full ISO text.
    return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate) : dt.toString(Qt::ISODate);
  }
  return v.toString();
}

}  // namespace

void ApplierTest::open(const db::TableDef& incomingDef, const QString& incomingDesc,
                       const Rows& incoming, const db::TableDef& targetDef,
                       const QString& targetDesc, const Rows& target) {
  tableName = targetDef.name;
  // Each side is created under the test password of its letter, then opened with its table in the
  // slot of the same number.
  openSide(incomingPath(), slotDiff, QStringLiteral("N"), incomingDef, incomingDesc, incoming);
  openSide(targetPath(), slotStd, QStringLiteral("B"), targetDef, targetDesc, target);
}

namespace {

class RecordingProgress : public QWidget, public Progress {
 public:
  explicit RecordingProgress(QStringList& texts) : texts_(texts) {}
  void setProgressText(const QString& panel, const QString& line) override {
    texts_ << panel + " / " + line;
  }
  void setCancelEnabled(bool) override {}
  bool cancelEnabled() const override { return true; }
  void unload() override {}

 private:
  QStringList& texts_;
};

}  // namespace

void ApplierTest::loadProgress() {
  vqmtest::ensureWidgetApplication();
  g().frmProgress = std::make_unique<RecordingProgress>(progressTexts);
}

void ApplierTest::reopenTargetReadOnly() {
  int err = 0;
  QString msg;
  dbclose(slotStd, err, false, msg);
  // Opening with true gives a read-only target, so the applier's writes fail while the built rows
  // stay.
  dbopen(targetPath(), slotStd, true, err, false, msg);
  rsopen(tableName, slotStd, slotStd, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

void ApplierTest::cancelAtYield(int n) {
  // The count sits in a shared pointer so it lives on in the callback after this returns; n = 1
  // cancels at the first yield.
  auto yields = std::make_shared<int>(0);
  g().events.addBeforeYield([yields, n] {
    if (++*yields == n) g().intCancel = -1;
  });
}

QStringList ApplierTest::rows() const {
  db::Recordset rs = g().dbSlot[slotStd].openRecordset(tableName);
  rs.setIndex(QStringLiteral("Key00"));
  QStringList out;
  // An empty table returns before moveFirst, since there is no row to move to.
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    for (int i = 0; i < rs.fieldCount(); ++i) line << cell(rs.value(i));
    out << line.join(QLatin1Char(','));
  }
  rs.close();
  return out;
}

QString ApplierTest::targetDescription() const {
  return g()
      .dbSlot[slotStd]
      .property(tableName, QString(), QStringLiteral("Description"))
      .toString();
}

QStringList ApplierTest::log() const {
  const db::QueryResult r = g().dbSlot[slotLog].query(
      QStringLiteral("SELECT I001, M010, M011, A010, A011, A012, I000, L000 FROM T000 "
                     "ORDER BY L000, L001"));
  QStringList out;
  for (const QVariantList& row : r.rows) {
    // Every record is checked here for kind 0 and run 7; only the first six columns go into the
    // text.
    EXPECT_EQ(row[6].toInt(), 0) << "kind of the record is the mode";
    EXPECT_EQ(row[7].toInt(), 7) << "run number";
    QStringList line;
    for (int i = 0; i < 6; ++i) line << row[i].toString();
    out << line.join(QLatin1Char('|'));
  }
  return out;
}

}  // namespace appliertest
