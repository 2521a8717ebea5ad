/*
 * Builds the files for the detail tests and reads them back. upd.mdb sits in slot 22 and ins.mdb
 * in slot 12, both with the same password. Each kTables entry opens one detail or side table at a
 * fixed recordset slot, adds that slot's rows, and leaves it on Key00. Each open deletes and
 * rebuilds both files, so every case of a table starts fresh. The rest reads results back: rows as
 * text, log records, trace lines, and a cancel set at the n-th yield.
 */
#include "detail_fixture.h"

#include "common/state.h"

#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"

#include "db/db.h"

#include <QDir>
#include <QFile>

using namespace vqm;

namespace detailtest {

namespace {

using db::FieldType;
using dbtest::field;
using dbtest::index;
using dbtest::table;

constexpr int kUpdDb = 22;
constexpr int kInsDb = 12;
const QString kPassword = QStringLiteral("pw");

// Key00 covers L000, A000 and L003. Key01 gains L003 only for kind 4.
db::TableDef detailDef(const QString& name, bool kind4) {
  QStringList key01 = {"L000", "A004", "D000", "D001"};
  if (kind4) key01 << "L003";
  return table(name,
               {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                field("A004", FieldType::Text, 20), field("D000", FieldType::Date),
                field("D001", FieldType::Date), field("D010", FieldType::Date),
                field("L003", FieldType::Long), field("I000", FieldType::Integer),
                field("I010", FieldType::Integer), field("M900", FieldType::Memo)},
               {index("Key00", {"L000", "A000", "L003"}), index("Key01", key01)});
}

db::TableDef sideDef(const QString& name) {
  return table(name,
               {field("L000", FieldType::Long), field("A000", FieldType::Text, 27),
                field("L001", FieldType::Long), field("I000", FieldType::Integer)},
               {index("Key00", {"L000", "A000", "L001"})});
}

struct SlotTable {
  int slot;
  int db;
  QString name;
  bool detail;
};

// The update file and the target file hold the same table names at different slots; T214, for
// example, is at 41 in the update file and at 61 in the target. C253 and C254 exist only in the
// target file.
const std::vector<SlotTable> kTables = {
    {31, kUpdDb, "T114", true},  {41, kUpdDb, "T214", true},  {43, kUpdDb, "T250", false},
    {44, kUpdDb, "T251", false}, {45, kUpdDb, "T252", false}, {46, kUpdDb, "T253", false},
    {51, kInsDb, "T114", true},  {61, kInsDb, "T214", true},  {63, kInsDb, "T250", false},
    {64, kInsDb, "T251", false}, {65, kInsDb, "T252", false}, {66, kInsDb, "T253", false},
    {15, kInsDb, "C253", false}, {16, kInsDb, "C254", true}};

// Dates come out as yyyy-MM-dd, and Null comes out as "-".
QString cell(const QVariant& v) {
  if (v.isNull()) return QStringLiteral("-");
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString("yyyy-MM-dd");
  return v.toString();
}

// Any number other than kUpdDb maps to ins.mdb.
QString fileOf(int db) {
  return db == kUpdDb ? QStringLiteral("upd.mdb") : QStringLiteral("ins.mdb");
}

}  // namespace

QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// The serial is padded to 20 digits and the branch to 4. For example, code("DZ1", 42, 3) gives
// DZ1, eighteen zeros, 42 and then 0003: 27 characters, the size of A000.
QString code(const QString& head, int serial, int branch) {
  return head + QString::number(serial).rightJustified(20, '0') +
         QString::number(branch).rightJustified(4, '0');
}

// Follows detailDef's field order: node goes to A004, from and to to D000 and D001, updated to
// D010, order to L003, and I000 is always 0.
QVariantList Detail::values() const {
  return {book, code, node, from, to, updated, order, 0, i010, m900};
}

// Follows sideDef's order: L000, A000, L001, I000.
QVariantList side(qint32 book, const QString& code, qint32 serial, qint32 i000) {
  return {book, code, serial, i000};
}

void DetailTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  // traceLines reads the VQS trace files from this folder.
  g().strLogDir = appPath();
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path("Vqm.Mdb")));
}

void DetailTest::open(const Content& content, bool kind4) {
  kind4_ = kind4;
  ProcessState& s = g();
  // A case of a table starts from fresh files.
  for (const SlotTable& t : kTables) s.rsSlot[t.slot] = db::Recordset();
  for (int db : {kUpdDb, kInsDb}) {
    if (s.dbSlot[db].isSet()) s.dbSlot[db].close();
    s.dbSlot[db] = db::Database();
    QFile::remove(path(fileOf(db)));
  }
  for (int db : {kUpdDb, kInsDb}) {
    std::vector<db::TableDef> defs;
    for (const SlotTable& t : kTables) {
      if (t.db != db) continue;
      // C254 at slot 16 never gets L003 in Key01, even for kind 4.
      defs.push_back(t.detail ? detailDef(t.name, kind4 && t.slot != 16) : sideDef(t.name));
    }
    vqmtest::createDatabase(path(fileOf(db)), kPassword, defs);
    s.dbSlot[db] = s.workspace->openDatabase(path(fileOf(db)), false, false, kPassword);
  }
  for (const SlotTable& t : kTables) {
    db::Recordset& rs = s.rsSlot[t.slot];
    rs = s.dbSlot[t.db].openRecordset(t.name);
    auto it = content.find(t.slot);
    if (it != content.end()) {
      for (const QVariantList& row : it->second) dbtest::addRow(rs, row);
    }
    // Key00 is set only after the rows are added, so each case starts on that index.
    rs.setIndex("Key00");
  }
}

// Closes the target database and opens ins.mdb again, then reopens every target-file recordset on
// Key00. Recordsets on the update file keep their old connection.
void DetailTest::reopenTargetReadOnly() {
  ProcessState& s = g();
  s.dbSlot[kInsDb].close();
  s.dbSlot[kInsDb] = s.workspace->openDatabase(path(fileOf(kInsDb)), false, true, kPassword);
  for (const SlotTable& t : kTables) {
    if (t.db != kInsDb) continue;
    s.rsSlot[t.slot] = s.dbSlot[kInsDb].openRecordset(t.name);
    s.rsSlot[t.slot].setIndex("Key00");
  }
}

// A slot not in kTables is read from the update file. A fresh recordset, found by the slot's table
// name, leaves the slot's own position alone.
QStringList DetailTest::rows(int slot) const {
  const db::Recordset& open = g().rsSlot[slot];
  int dbslot = kUpdDb;
  for (const SlotTable& t : kTables) {
    if (t.slot == slot) dbslot = t.db;
  }
  db::Recordset rs = g().dbSlot[dbslot].openRecordset(open.name());
  rs.setIndex("Key00");
  QStringList out;
  if (rs.recordCount() == 0) return out;
  // Detail tables have ten fields and side tables four, so the field count tells them apart.
  const bool detail = rs.fieldCount() > 5;
  const QStringList fields = detail ? QStringList{"A000", "A004", "D000", "D001", "M900"}
                                    : QStringList{"A000", "L001", "I000"};
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    for (const QString& f : fields) line << cell(rs.value(f));
    if (detail && kind4_) line << cell(rs.value("L003"));
    out << line.join(',');
  }
  rs.close();
  return out;
}

QStringList DetailTest::log() const { return vqmtest::logRecords("I001, M010, M011, A011"); }

QStringList DetailTest::boxTexts() const {
  QStringList out;
  for (const ui::Box& b : boxes) out << b.text;
  return out;
}

QStringList DetailTest::traceLines() const {
  QStringList out;
  for (const QString& name : QDir(g().strLogDir).entryList({"VQS*.log"})) {
    for (const QString& line : vqmtest::readLogLines(QDir(g().strLogDir).filePath(name))) {
      // section(',', 1) drops the first comma field and keeps the rest of the line.
      if (line.contains("vqmm200")) out << line.section(',', 1);
    }
  }
  return out;
}

void DetailTest::cancelAtYield(int n) {
  // The counter is shared through a pointer, so every copy of the handler adds to one count. Only
  // the n-th yield sets intCancel to -1.
  auto yields = std::make_shared<int>(0);
  g().events.addBeforeYield([yields, n] {
    if (++*yields == n) g().intCancel = -1;
  });
}

}  // namespace detailtest
