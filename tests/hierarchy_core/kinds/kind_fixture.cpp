/*
 * Builds the two Access-style files a single-kind branch works on, opens them in the slots the
 * branch expects, and reads the results back as text. SetUp clears the files, the log and the run
 * mark. open() then creates the update and installed files through the sample builders, fills
 * M200Call with paths, slots, book numbers and table names, and opens two recordsets per file. A
 * test runs the branch on call, then reads rows() and log(). restart() gives the next case of a
 * table-driven test a fresh start, and reopenTargetReadOnly() and cancelAtYield() set up the
 * failure and cancel paths.
 */
#include "kind_fixture.h"

#include "common/slots.h"
#include "common/state.h"

#include "sample/databases.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <memory>

namespace kindtest {

using namespace vqm;

// Midnight DateTime values, so cell() can print the date part alone.
QVariant day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

QString cr(const QString& text) {
  QString out = text;
  return out.replace(QLatin1Char('^'), QChar(13));
}

void KindTest::SetUp() {
  VqmTest::SetUp();
  vqmtest::writePasswords(appPath());
  // Removes files left by an earlier test so createDatabase starts from nothing.
  for (const QString& file : {path("Vqm.Mdb"), updatePath(), targetPath()}) QFile::remove(file);
  ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path(QStringLiteral("Vqm.Mdb"))));
  // Fills every kind position with a space, meaning not yet applied; markApplied writes '*' at
  // position kind-1.
  g().strRunMark = QString(50, QLatin1Char(' '));
  // Clears every call field the previous test set, including inttiku.
  call = M200Call();
}

void KindTest::restart() {
  // TearDown before SetUp closes the open slots. Clearing boxes lets each case count only its own
  // message boxes.
  TearDown();
  boxes.clear();
  SetUp();
}

namespace {

// Collapses adjacent tables of the same name, so a kind that lists one table twice creates it
// once.
std::vector<db::TableDef> definitions(const std::vector<Table>& tables) {
  std::vector<db::TableDef> defs;
  for (const Table& t : tables) {
    if (defs.empty() || defs.back().name != t.def.name) defs.push_back(t.def);
  }
  return defs;
}

void createFile(const QString& file, int slot, const std::vector<Table>& tables) {
  const QString password = vqmtest::testPassword(pwdLetter(slot));
  sample::createDatabase(file, password, definitions(tables));
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, password);
  for (size_t i = 0; i < tables.size(); ++i) {
    // Adds rows for the first table and for each table named differently from it, so a repeated
    // first table gets no second copy of its rows.
    if (i == 0 || tables[i].def.name != tables[0].def.name) {
      sample::addRows(d, tables[i].def.name, tables[i].rows);
    }
  }
  ws.close();
}

// Opens the database in dbslot and the first two names into recordset slots firstRs and firstRs+1,
// the slots the call's rsSrc and rsTarget arrays point to.
void openTables(const QString& file, int dbslot, int firstRs, const std::array<QString, 10>& names,
                bool readOnly) {
  int err = 0;
  QString msg;
  dbopen(file, dbslot, readOnly, err, false, msg);
  for (int i = 0; i < 2; ++i) rsopen(names[i], firstRs + i, dbslot, err, false, msg);
  ASSERT_EQ(err, 0) << msg.toStdString();
}

QString cell(const QVariant& v) {
  if (db::isNull(v)) return QStringLiteral("-");
  // Dates print as yyyy-mm-dd, matching day() values that carry no time.
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
  QString text = v.toString();
  return text.replace(QChar(13), QLatin1Char('^'));
}

// The books of the kinds these tests open.
qint32 bookOf(int kind) {
  // Kinds not listed here use book 0.
  switch (kind) {
    case 14:
      return 100000;
    case 15:
    case 16:
    case 23:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void KindTest::open(int kind, int slot, const std::vector<Table>& source,
                    const std::vector<Table>& target) {
  targetSlot = slot;
  createFile(updatePath(), slotUpdStd, source);
  createFile(targetPath(), slot, target);
  call.updateFile = updatePath();
  call.fileName = QStringLiteral("upd.mdb");
  call.targetFile = targetPath();
  call.otherFile = path(QStringLiteral("other.mdb"));
  call.linkFile = path(QStringLiteral("VQLINK.MDB"));
  call.intUpdSlot = slotUpdStd;
  call.intTargetSlot = slot;
  call.intla1 = kind;
  call.lngBookTo = bookOf(kind);
  // Only kind 330 gets a source book (1) that differs from its target book; every other kind uses
  // the same book on both sides.
  call.lngBookFrom = kind == 330 ? 1 : call.lngBookTo;
  for (int i = 0; i < 10; ++i) {
    // The four recordset ranges start at 30, 40, 50 and 60, and open() fills the 40s and 60s
    // below.
    call.rsTwin[i] = 30 + i;
    call.rsSrc[i] = 40 + i;
    call.rsOther[i] = 50 + i;
    call.rsTarget[i] = 60 + i;
  }
  for (int i = 0; i < 2; ++i) {
    // A single table fills both positions. Both vectors must hold at least one table, because
    // size() - 1 is the last index.
    call.tblSrc[i] = source[std::min<size_t>(i, source.size() - 1)].def.name;
    call.tblTarget[i] = target[std::min<size_t>(i, target.size() - 1)].def.name;
  }
  // openTables asserts on its own, so a failure there has to stop open() too.
  ASSERT_NO_FATAL_FAILURE(openTables(updatePath(), slotUpdStd, 40, call.tblSrc, true));
  ASSERT_NO_FATAL_FAILURE(openTables(targetPath(), slot, 60, call.tblTarget, false));
}

void KindTest::reopenTargetReadOnly() {
  int err = 0;
  QString msg;
  // Closes the writable handle first, so the reopened slot refuses every write.
  dbclose(targetSlot, err, false, msg);
  ASSERT_NO_FATAL_FAILURE(openTables(targetPath(), targetSlot, 60, call.tblTarget, true));
}

void KindTest::markApplied(int kind) { g().strRunMark[kind - 1] = QLatin1Char('*'); }

void KindTest::cancelAtYield(int n) {
  auto yields = std::make_shared<int>(0);
  // The counter is shared, so every copy of the callback counts the same yields; only the n-th
  // yield sets the cancel flag.
  g().events.addBeforeYield([yields, n] {
    if (++*yields == n) g().intCancel = -1;
  });
}

QStringList KindTest::rows(int position) const { return rows(position, {}); }

QStringList KindTest::rows(int position, const QStringList& fields) const {
  db::Recordset rs = g().dbSlot[targetSlot].openRecordset(call.tblTarget[position]);
  rs.setIndex(QStringLiteral("Key00"));
  QStringList out;
  // Returns before moveFirst so an empty table yields an empty list.
  if (rs.recordCount() == 0) return out;
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList line;
    if (fields.isEmpty()) {
      for (int i = 0; i < rs.fieldCount(); ++i) line << cell(rs.value(i));
    } else {
      for (const QString& f : fields) line << cell(rs.value(f));
    }
    out << line.join(QLatin1Char(','));
  }
  rs.close();
  return out;
}

QStringList KindTest::log() const {
  QStringList out;
  for (QString line :
       vqmtest::logRecords(QStringLiteral("I000, I001, M010, M011, A010, A011, A012"))) {
    // Each record must belong to the hierarchy update ("6|"). The prefix is dropped so the
    // expected strings start at I001.
    EXPECT_TRUE(line.startsWith(QStringLiteral("6|"))) << "a record of the hierarchy update";
    out << line.mid(2).replace(QChar(13), QLatin1Char('^'));
  }
  return out;
}

}  // namespace kindtest
