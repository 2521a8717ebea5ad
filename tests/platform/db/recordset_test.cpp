// The cursor rules the tool's routines rely on, and field values of every type.

#include "support/db_fixture.h"

#include <QDate>
#include <QDateTime>

using namespace dbtest;

namespace {

class CursorTest : public DbTest {
 protected:
  void SetUp() override {
    database_ = ws().createDatabase(path("cursor.mdb"), "pw");
    database_.createTable(
        table("Items", {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long)},
              {index("Key00", {"A000"}, true)}));
    db::Recordset rs = database_.openRecordset("Items");
    for (const char* key : {"c", "a", "e", "b", "d"}) addRow(rs, {key, 1});
  }

  db::Recordset items() {
    db::Recordset rs = database_.openRecordset("Items");
    rs.setIndex("Key00");
    return rs;
  }

  db::Database database_;
};

TEST_F(CursorTest, MoveNextAfterDeleteReachesTheNextRow) {
  db::Recordset rs = items();
  rs.seek("=", {"c"});
  rs.deleteRecord();
  EXPECT_EQ(errorOf([&] { rs.value("A000"); }), db::kErrRecordDeleted);
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "d");

  rs.seek("=", {"d"});
  rs.deleteRecord();
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "b");

  rs.moveLast();
  rs.deleteRecord();
  rs.moveNext();
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(column(rs, "A000"), QStringList({"a", "b"}));
  EXPECT_EQ(rs.recordCount(), 2);
}

TEST_F(CursorTest, EditOfKeyFieldsLeavesCursorOnTheRowAtItsNewPlace) {
  db::Recordset rs = items();
  rs.seek("=", {"b"});
  rs.edit();
  rs.setValue("A000", "d2");
  rs.setValue("L000", 7);
  rs.update();
  EXPECT_EQ(rs.value("A000").toString(), "d2");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "e");
  rs.movePrevious();
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "d");
  EXPECT_EQ(column(rs, "A000"), QStringList({"a", "c", "d", "d2", "e"}));
}

TEST_F(CursorTest, UpdateWritesWhatChangedAndFailsOnADeletedRowEvenWhenNothingDid) {
  db::Recordset rs = items();
  rs.seek("=", {"b"});
  rs.edit();
  rs.setValue("A000", "b");  // its own value
  rs.setValue("L000", 7);
  rs.update();
  rs.seek("=", {"c"});
  rs.edit();
  rs.setValue("A000", "C");  // only its case differs
  rs.update();
  EXPECT_EQ(
      database_.query("SELECT A000, L000 FROM Items WHERE A000 IN ('b', 'c') ORDER BY 1").rows,
      (std::vector<QVariantList>{{"b", 7}, {"C", 1}}));
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "d");

  // Deleted by another program: this process has nothing that tells it.
  ws().commitAll();
  rs.seek("=", {"e"});
  rs.edit();
  rs.setValue("A000", "e");
  rs.setValue("L000", 1);
  db::Workspace another;
  another.openDatabase(path("cursor.mdb"), false, false, "pw")
      .execute("DELETE FROM Items WHERE A000 = 'e'");
  another.close();
  EXPECT_EQ(errorOf([&] { rs.update(); }), db::kErrRecordDeleted);
}

TEST_F(CursorTest, AddNewLeavesTheFormerRowCurrent) {
  db::Recordset rs = items();
  rs.seek("=", {"c"});
  addRow(rs, {"bb", 2});
  EXPECT_EQ(rs.value("A000").toString(), "c");
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "bb");
  EXPECT_EQ(rs.recordCount(), 6);
}

TEST_F(CursorTest, MoveSeekAndCancelDropAPendingEdit) {
  db::Recordset rs = items();
  rs.seek("=", {"b"});
  rs.edit();
  rs.setValue("L000", 99);
  rs.moveNext();
  EXPECT_EQ(rs.editMode(), db::EditMode::None);
  EXPECT_EQ(errorOf([&] { rs.update(); }), db::kErrUpdateWithoutEdit);
  rs.movePrevious();
  EXPECT_EQ(rs.value("L000").toInt(), 1);

  rs.edit();
  rs.setValue("L000", 98);
  rs.seek("=", {"b"});
  EXPECT_EQ(rs.value("L000").toInt(), 1);

  rs.edit();
  rs.setValue("L000", 97);
  rs.cancelUpdate();
  EXPECT_EQ(rs.editMode(), db::EditMode::None);
  EXPECT_EQ(rs.value("L000").toInt(), 1);

  rs.addNew();
  EXPECT_EQ(rs.editMode(), db::EditMode::AddNew);
  rs.setValue("A000", "new");
  rs.moveFirst();
  EXPECT_EQ(rs.recordCount(), 5);
  rs.seek("=", {"new"});
  EXPECT_TRUE(rs.noMatch());
}

TEST_F(CursorTest, DuplicateKeyKeepsThePendingEditForCancel) {
  db::Recordset rs = items();
  rs.addNew();
  rs.setValue("A000", "C");  // keys compare case-insensitively
  EXPECT_EQ(errorOf([&] { rs.update(); }), db::kErrDuplicateKey);
  EXPECT_EQ(rs.editMode(), db::EditMode::AddNew);
  rs.cancelUpdate();
  EXPECT_EQ(rs.recordCount(), 5);

  rs.seek("=", {"a"});
  rs.edit();
  rs.setValue("A000", "e");
  EXPECT_EQ(errorOf([&] { rs.update(); }), db::kErrDuplicateKey);
  EXPECT_EQ(rs.editMode(), db::EditMode::Edit);
  rs.cancelUpdate();
  EXPECT_EQ(rs.value("A000").toString(), "a");
  EXPECT_EQ(column(rs, "A000"), QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(CursorTest, RecordsetsOnOneFileSeeEachOthersWritesAtOnce) {
  // Two slots holding the same file, as the tool's routines open them.
  db::Database other = ws().openDatabase(path("cursor.mdb"), false, false, "pw");
  db::Recordset mine = items();
  db::Recordset theirs = other.openRecordset("ITEMS");
  theirs.setIndex("Key00");

  addRow(mine, {"f", 5});
  theirs.seek("=", {"f"});
  ASSERT_FALSE(theirs.noMatch());
  EXPECT_EQ(theirs.value("L000").toInt(), 5);
  EXPECT_EQ(theirs.recordCount(), 6);

  theirs.edit();
  theirs.setValue("L000", 6);
  theirs.update();
  mine.seek("=", {"f"});
  EXPECT_EQ(mine.value("L000").toInt(), 6);

  other.execute("UPDATE Items SET L000 = ? WHERE A000 = ?", {8, "f"});
  mine.seek("=", {"f"});
  EXPECT_EQ(mine.value("L000").toInt(), 8);

  mine.deleteRecord();
  theirs.seek("=", {"f"});
  EXPECT_TRUE(theirs.noMatch());

  // A row deleted under another recordset's cursor.
  mine.seek("=", {"c"});
  theirs.seek("=", {"c"});
  theirs.deleteRecord();
  EXPECT_EQ(errorOf([&] { mine.value("L000"); }), db::kErrRecordDeleted);
  mine.moveNext();
  EXPECT_EQ(mine.value("A000").toString(), "d");
  EXPECT_EQ(database_.query("SELECT count(*) FROM Items").rows.at(0).at(0).toInt(), 4);

  // The second slot's close leaves the first one working.
  other.close();
  mine.seek("=", {"e"});
  EXPECT_FALSE(mine.noMatch());
}

TEST_F(CursorTest, WalkGoesOnAcrossCommitsSqlAndAttach) {
  ws().createDatabase(path("other.mdb"), "pw2").close();
  db::Recordset rs = items();
  rs.moveNext();
  ws().commitAll();
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "c");
  database_.execute("UPDATE Items SET L000 = L000 + 1");
  EXPECT_EQ(rs.value("L000").toInt(), 2);
  rs.moveNext();
  database_.attach(path("other.mdb"), "o", "pw2");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "e");
  database_.detach("o");
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "d");
}

TEST_F(CursorTest, FieldFirstReadInTheMiddleOfAWalkIsTheCurrentRowsOwn) {
  database_.execute("UPDATE Items SET L000 = unicode(A000)");
  db::Recordset rs = items();
  rs.moveNext();
  rs.moveNext();
  EXPECT_EQ(rs.value("L000").toInt(), 'c');
  rs.moveNext();
  EXPECT_EQ(rs.value("L000").toInt(), 'd');
  rs.movePrevious();
  EXPECT_EQ(rs.value("A000").toString(), "c");
  EXPECT_EQ(rs.value("L000").toInt(), 'c');

  // An edit on a walk that has read only the key still starts from the whole row.
  db::Recordset keysOnly = items();
  keysOnly.moveNext();
  keysOnly.edit();
  EXPECT_EQ(keysOnly.value("L000").toInt(), 'b');
  keysOnly.setValue("A000", "bb");
  keysOnly.update();
  keysOnly.moveNext();
  EXPECT_EQ(keysOnly.value("L000").toInt(), 'c');
  EXPECT_EQ(database_.query("SELECT L000 FROM Items WHERE A000 = 'bb'").rows.at(0).at(0), 'b');
}

// An edit's buffer takes the fields it was not given from the row as the edit found it, when
// they are first needed. Another program then changes or deletes the row: the buffer and the
// checks of the Update still see the row as it was, and the Update writes only the fields set.
TEST_F(DbTest, EditBufferStaysAsFoundWhenAnotherProgramChangesTheRow) {
  const QString file = path("edited.mdb");
  db::Database d = ws().createDatabase(file, "");
  db::FieldDef note = field("N000", db::FieldType::Text, 10);
  note.allowZeroLength = false;
  d.createTable(table(
      "Items", {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long), note},
      {index("Key00", {"A000"}, true)}));
  db::Recordset items = d.openRecordset("Items");
  for (const char* key : {"a", "b", "c"}) addRow(items, {key, 1, "n"});
  items.setIndex("Key00");
  const auto stored = [&](const char* key) {
    const auto rows = d.query("SELECT L000, N000 FROM Items WHERE A000 = ?", {key}).rows;
    return rows.empty() ? QVariantList() : rows[0];
  };

  items.seek("=", {"a"});
  items.edit();
  ws().commitAll();
  ASSERT_TRUE(otherProgramWrites(file, "UPDATE Items SET L000 = 50, N000 = '' WHERE A000 = 'a'"));
  EXPECT_EQ(items.value("L000").toInt(), 1);
  items.setValue("A000", "aa");
  items.update();
  EXPECT_EQ(stored("aa"), (QVariantList{50, ""}));

  // Deleted: the edit does not look again, the Update finds out.
  items.seek("=", {"b"});
  ws().commitAll();
  ASSERT_TRUE(otherProgramWrites(file, "DELETE FROM Items WHERE A000 = 'b'"));
  items.edit();
  items.setValue("L000", 5);
  EXPECT_EQ(errorOf([&] { items.update(); }), db::kErrRecordDeleted);

  // An empty text stored where the field allows none fails the Update of another field.
  d.execute("UPDATE Items SET N000 = '' WHERE A000 = 'c'");
  items.seek("=", {"c"});
  items.edit();
  items.setValue("L000", 7);
  EXPECT_EQ(errorOf([&] { items.update(); }), db::kErrZeroLength);
  items.setValue("N000", "m");
  items.update();
  EXPECT_EQ(stored("c"), (QVariantList{7, "m"}));
}

// The same when this process writes the row meanwhile, through another recordset or SQL, or
// commits and the walk's statement the edit reads from lets go. A read outside an edit gives the
// row as written; an Update writes every field set, also one set to the value it was sought with.
TEST_F(CursorTest, EditBufferStaysAsFoundWhenThisProcessWritesTheRow) {
  db::Recordset mine = items();
  db::Recordset theirs = items();
  const auto setL000 = [&](const char* key, int value) {
    theirs.seek("=", {key});
    theirs.edit();
    theirs.setValue("L000", value);
    theirs.update();
  };
  const auto row = [&](const char* key) {
    return database_.query("SELECT A000, L000 FROM Items WHERE A000 = ?", {key}).rows;
  };

  mine.seek("=", {"a"});
  setL000("a", 80);
  EXPECT_EQ(mine.value("L000").toInt(), 80);

  mine.seek("=", {"b"});
  mine.edit();
  setL000("b", 90);
  EXPECT_EQ(mine.value("L000").toInt(), 1);
  mine.setValue("A000", "bb");
  mine.setValue("L000", 1);
  mine.update();
  EXPECT_EQ(row("bb"), (std::vector<QVariantList>{{"bb", 1}}));

  mine.seek("=", {"c"});
  mine.edit();
  database_.execute("UPDATE Items SET L000 = 99 WHERE A000 = 'c'");
  EXPECT_EQ(mine.value("L000").toInt(), 1);
  mine.setValue("A000", "cc");
  mine.update();
  EXPECT_EQ(row("cc"), (std::vector<QVariantList>{{"cc", 99}}));

  // On a walk (which reads A000 and L000 from its statement): the current row is "d".
  db::Recordset walk = items();
  EXPECT_EQ(walk.value("L000").toInt(), 80);
  for (int i = 0; i < 3; ++i) walk.moveNext();
  walk.edit();
  setL000("d", 95);
  ws().commitAll();
  EXPECT_EQ(walk.value("A000").toString(), "d");
  EXPECT_EQ(walk.value("L000").toInt(), 1);
  walk.setValue("A000", "dd");
  walk.update();
  EXPECT_EQ(row("dd"), (std::vector<QVariantList>{{"dd", 95}}));

  mine.seek("=", {"e"});
  theirs.seek("=", {"e"});
  theirs.deleteRecord();
  EXPECT_EQ(errorOf([&] { mine.value("L000"); }), db::kErrRecordDeleted);
  EXPECT_EQ(errorOf([&] { mine.edit(); }), db::kErrRecordDeleted);
}

// Routines that switch a recordset between two indexes for every row get their walks back as
// they left them: the same order, fields first read on the other index, rows added meanwhile.
TEST_F(DbTest, SwitchingIndexesBackAndForthKeepsEachWalkRight) {
  db::Database d = ws().createDatabase(path("switch.mdb"), "pw");
  d.createTable(table("Rows",
                      {field("A000", db::FieldType::Text, 10), field("L000", db::FieldType::Long),
                       field("T000", db::FieldType::Text, 10)},
                      {index("Key00", {"A000"}, true), index("Key01", {"L000"})}));
  db::Recordset rs = d.openRecordset("Rows");
  for (int i = 0; i < 4; ++i) addRow(rs, {QString(QChar('a' + i)), 40 - i, QString::number(i)});

  rs.setIndex("Key00");
  rs.moveNext();
  EXPECT_EQ(rs.value("A000").toString(), "b");
  rs.setIndex("Key01");
  rs.moveNext();
  EXPECT_EQ(rs.value("L000").toInt(), 38);
  EXPECT_EQ(rs.value("T000").toString(), "2");  // first read here
  addRow(rs, {"bb", 1, "new"});
  for (int round = 0; round < 3; ++round) {
    rs.setIndex("Key00");
    EXPECT_EQ(column(rs, "A000"), QStringList({"a", "b", "bb", "c", "d"}));
    rs.seek("=", {"b"});
    rs.moveNext();
    EXPECT_EQ(rs.value("T000").toString(), "new");
    rs.moveNext();
    EXPECT_EQ(rs.value("T000").toString(), "2");
    rs.setIndex("Key01");
    rs.moveNext();
    EXPECT_EQ(rs.value("A000").toString(), "d");
    EXPECT_EQ(rs.value("T000").toString(), "3");
  }
}

TEST_F(DbTest, FieldsHoldEveryTypeNullAndDefaults) {
  db::Database d = ws().createDatabase(path("types.mdb"), "");
  std::vector<db::FieldDef> fields = {
      field("Y", db::FieldType::Byte),
      field("I", db::FieldType::Integer),
      field("L", db::FieldType::Long),
      field("C", db::FieldType::Currency),
      field("S", db::FieldType::Single),
      field("D", db::FieldType::Double),
      field("T", db::FieldType::Date),
      field("X", db::FieldType::Text, 20),  // counted in characters
      field("M", db::FieldType::Memo),
      field("B", db::FieldType::Boolean),
  };
  fields[2].defaultValue = "0";
  fields[7].defaultValue = "\"abc\"";
  d.createTable(table("Types", fields));
  db::Recordset rs = d.openRecordset("Types");

  const QDateTime when(QDate(2024, 2, 29), QTime(13, 30));
  const QString memo = QString("長い文").repeated(30000);
  rs.addNew();
  EXPECT_EQ(rs.value("L").toInt(), 0);
  EXPECT_EQ(rs.value("x").toString(), "abc");
  const QVariantList values = {255,  -32768, 2147483647, 12345.6789,
                               1.5,  -0.125, when,       QString("漢字").repeated(10),
                               memo, true};
  for (int i = 0; i < values.size(); ++i) rs.setValue(i, values[i]);
  rs.update();
  rs.addNew();
  for (int i = 0; i < values.size(); ++i) rs.setValue(i, QVariant());
  rs.update();

  rs.moveFirst();
  const QList<int> types = {QMetaType::Int,       QMetaType::Int,     QMetaType::Int,
                            QMetaType::Double,    QMetaType::Double,  QMetaType::Double,
                            QMetaType::QDateTime, QMetaType::QString, QMetaType::QString,
                            QMetaType::Bool};
  for (int i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(rs.fieldDef(i).name.toStdString());
    EXPECT_EQ(rs.value(i).typeId(), types[i]);
    EXPECT_EQ(rs.value(i), values[i]);
  }
  rs.moveNext();
  for (int i = 0; i < values.size(); ++i) EXPECT_TRUE(db::isNull(rs.value(i))) << i;

  // Dates are kept as the day serial the suite's other programs read; SQL reads them as dates.
  const double serial = QDate(1899, 12, 30).daysTo(when.date()) + 13.5 / 24;
  const db::QueryResult r = d.query("SELECT T + 0, typeof(T), T FROM Types WHERE T IS NOT NULL");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), serial);
  EXPECT_EQ(r.rows[0][1].toString(), "real");
  EXPECT_EQ(r.rows[0][2], QVariant(when));
}

}  // namespace
