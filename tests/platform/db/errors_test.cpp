// Every error number callers branch on, raised where the old engine raised it.

#include "support/db_fixture.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

using namespace dbtest;

namespace {

// Writes the bytes over the file, creating it or cutting it to these bytes; a failed open makes
// ASSERT_TRUE return from this helper only, so the calling test goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Builds one file for each kind of open error: a copy with one row that is reopened read-only, a
// file with a password, a text file, an empty file, and the open database d_ that most cases act
// on.
class ErrorTest : public DbTest {
 protected:
  void SetUp() override {
    db::TableDef def =
        table("Data",
              {field("A000", db::FieldType::Text, 5), field("L000", db::FieldType::Long),
               field("Y", db::FieldType::Byte), field("I", db::FieldType::Integer)},
              {index("Key00", {"A000"}, true)});
    // Together these make A000 refuse both Null and "" on update, each with a number of its own.
    def.fields[0].required = true;
    def.fields[0].allowZeroLength = false;

    db::Database ro = ws().createDatabase(path("ro.mdb"), "");
    ro.createTable(def);
    db::Recordset r = ro.openRecordset("Data");
    addRow(r, {"a"});
    ro.close();
    // The password is "secret" in lower case; the cases open it with "Secret" and with none, and
    // both must be refused.
    ws().createDatabase(path("closed.mdb"), "secret").close();
    // Twenty bytes repeated 300 times gives 6000 bytes of plain text; empty.mdb stays at zero
    // bytes, and both must raise kErrCannotOpen.
    writeFile(path("garbage.mdb"), QByteArray("this is no database\n").repeated(300));
    writeFile(path("empty.mdb"), {});

    // d_ stays open for the whole test, which the case that compacts e.mdb needs in order to get
    // kErrInUse.
    d_ = ws().createDatabase(path("e.mdb"), "");
    d_.createTable(def);
    // Empty never gets a row, so moveFirst and moveLast have nothing to stand on.
    d_.createTable(
        table("Empty", {field("A000", db::FieldType::Text)}, {index("Key00", {"A000"})}));
    // A Long key, so that seeking text on it is a conversion error.
    d_.createTable(
        table("Numbers", {field("L000", db::FieldType::Long)}, {index("Key00", {"L000"})}));
    // Key00 over A000 and L000 becomes the primary key and Key01 on L001 becomes required, while
    // Key02 on L002 stays plain; Null is refused in the first two and allowed in the third.
    db::TableDef keys =
        table("Keys",
              {field("A000", db::FieldType::Text, 5), field("L000", db::FieldType::Long),
               field("L001", db::FieldType::Long), field("L002", db::FieldType::Long)},
              {index("Key00", {"A000", "L000"}, true), index("Key01", {"L001"}),
               index("Key02", {"L002"})});
    keys.indexes[0].primary = true;
    keys.indexes[1].required = true;
    d_.createTable(keys);
    db::Recordset k = d_.openRecordset("Keys");
    addRow(k, {"a", 1, 1, QVariant()});  // Null is welcome in a plain index
    // Data holds "a" and "b" in d_; in Key00 order a fresh recordset stands on "a".
    db::Recordset rs = d_.openRecordset("Data");
    addRow(rs, {"a", 1});
    addRow(rs, {"b", 2});
    // The third argument is true here, and the test checks updatable() is false before the
    // read-only cases rely on it.
    ro_ = ws().openDatabase(path("ro.mdb"), false, true, "");
  }

  // A fresh recordset on Data, current index Key00, on its first row.
  db::Recordset data() {
    db::Recordset rs = d_.openRecordset("Data");
    rs.setIndex("Key00");
    return rs;
  }
  // A pending new row of Data with a fresh key, to be spoilt by one value.
  db::Recordset newRow() {
    // "n" is not yet in Data, so only the value a case spoils afterwards can make update fail.
    db::Recordset rs = data();
    rs.addNew();
    rs.setValue("A000", "n");
    return rs;
  }

  // A pending new row of Keys with every key field set, one of them then set to `v`.
  void addKeys(const QString& fieldName, const QVariant& v) {
    // The key ("b", 2) differs from the stored ("a", 1) and L001 is set, so update fails only on
    // the value written last; L002 stays Null, which its plain index allows.
    db::Recordset rs = d_.openRecordset("Keys");
    rs.addNew();
    rs.setValue("A000", "b");
    rs.setValue("L000", 2);
    rs.setValue("L001", 2);
    rs.setValue(fieldName, v);
    // The row is written here, so the error rises from this call and not from the caller.
    rs.update();
  }

  db::Database d_;
  db::Database ro_;
};

// what names the case in the trace, expected is the number it must raise, and action runs the
// fault.
struct ErrorCase {
  const char* what;
  int expected;
  std::function<void()> action;
};

// The cases share d_ and run in order, so one can change what later ones see: after "read deleted
// row" removes "a", data() stands on "b".
TEST_F(ErrorTest, EachFaultRaisesItsNumber) {
  // Makes sure the read-only cases fail because ro_ is read-only and not for another reason.
  EXPECT_FALSE(ro_.updatable());
  const std::vector<ErrorCase> cases = {
      {"unset recordset", db::kErrObjectNotSet, [] { db::Recordset().moveFirst(); }},
      {"unset database", db::kErrObjectNotSet, [] { db::Database().openRecordset("Data"); }},
      {"seek without index", db::kErrNoIndex, [&] { d_.openRecordset("Data").seek("=", {"a"}); }},
      {"update without edit", db::kErrUpdateWithoutEdit, [&] { data().update(); }},
      {"read at EOF", db::kErrNoCurrentRecord,
       [&] {
         db::Recordset rs = data();
         // No key equals "zz", so the seek leaves no current record and the read below raises.
         rs.seek("=", {"zz"});
         rs.value("L000");
       }},
      {"move next at EOF", db::kErrNoCurrentRecord,
       [&] {
         db::Recordset rs = data();
         // From "b" the first moveNext reaches EOF without error; only the second, past EOF,
         // raises.
         rs.moveLast();
         rs.moveNext();
         rs.moveNext();
       }},
      {"move previous at BOF", db::kErrNoCurrentRecord,
       [&] {
         db::Recordset rs = data();
         // From "a" the first movePrevious reaches BOF; only the second raises.
         rs.movePrevious();
         rs.movePrevious();
       }},
      {"move first on empty", db::kErrNoCurrentRecord,
       [&] { d_.openRecordset("Empty").moveFirst(); }},
      {"move last on empty", db::kErrNoCurrentRecord,
       [&] { d_.openRecordset("Empty").moveLast(); }},
      {"edit at EOF", db::kErrNoCurrentRecord,
       [&] {
         db::Recordset rs = data();
         rs.seek(">", {"zz"});
         rs.edit();
       }},
      {"delete at BOF", db::kErrNoCurrentRecord,
       [&] {
         db::Recordset rs = data();
         // No key sorts below "a", so the recordset is left at BOF.
         rs.seek("<", {"a"});
         rs.deleteRecord();
       }},
      {"duplicate key", db::kErrDuplicateKey,
       [&] {
         db::Recordset rs = newRow();
         // "B" collides with the stored "b", so the unique index compares keys without case.
         rs.setValue("A000", "B");
         rs.update();
       }},
      {"missing file", db::kErrFileNotFound,
       [&] { ws().openDatabase(path("none.mdb"), false, false, ""); }},
      {"add to read-only", db::kErrReadOnly, [&] { ro_.openRecordset("Data").addNew(); }},
      {"edit read-only", db::kErrReadOnly, [&] { ro_.openRecordset("Data").edit(); }},
      {"delete read-only", db::kErrReadOnly, [&] { ro_.openRecordset("Data").deleteRecord(); }},
      {"wrong password", db::kErrWrongPassword,
       [&] { ws().openDatabase(path("closed.mdb"), false, false, "Secret"); }},
      {"no password for a protected file", db::kErrWrongPassword,
       [&] { ws().openDatabase(path("closed.mdb"), false, false, ""); }},
      {"not a database", db::kErrCannotOpen,
       [&] { ws().openDatabase(path("garbage.mdb"), false, false, ""); }},
      {"empty file", db::kErrCannotOpen,
       [&] { ws().openDatabase(path("empty.mdb"), false, true, ""); }},
      {"table exists", db::kErrTableExists,
       [&] { d_.createTable(table("DATA", {field("A000", db::FieldType::Text)})); }},
      {"missing table", db::kErrTableNotFound, [&] { d_.openRecordset("Nothing"); }},
      {"text too long", db::kErrFieldTooSmall,
       [&] {
         db::Recordset rs = newRow();
         // Six characters into the five-character A000.
         rs.setValue("A000", "abcdef");
         rs.update();
       }},
      {"read deleted row", db::kErrRecordDeleted,
       [&] {
         db::Recordset rs = data();
         // The cursor stays on the deleted row, so the read raises kErrRecordDeleted and not
         // kErrNoCurrentRecord.
         rs.deleteRecord();
         rs.value("A000");
       }},
      {"create over a file", db::kErrDatabaseExists,
       [&] { ws().createDatabase(path("ro.mdb"), ""); }},
      {"compact onto a file", db::kErrDatabaseExists,
       [&] { ws().compactDatabase(path("closed.mdb"), path("ro.mdb"), "secret", "secret"); }},
      {"unknown field", db::kErrItemNotFound, [&] { data().value("Nothing"); }},
      {"field position", db::kErrItemNotFound, [&] { data().value(4); }},
      {"set unknown field", db::kErrItemNotFound, [&] { newRow().setValue("Nothing", 1); }},
      {"missing table definition", db::kErrItemNotFound, [&] { d_.tableDef("Nothing"); }},
      {"missing property", db::kErrPropertyNotFound,
       [&] { d_.property("Data", "", "Description"); }},
      {"missing field property", db::kErrPropertyNotFound,
       [&] { d_.property("Data", "A000", "Caption"); }},
      {"required field Null", db::kErrFieldRequired,
       [&] {
         db::Recordset rs = newRow();
         rs.setValue("A000", QVariant());
         rs.update();
       }},
      {"Null in a primary key", db::kErrNullInKey, [&] { addKeys("L000", QVariant()); }},
      {"Null in a required index", db::kErrNullInKey, [&] { addKeys("L001", QVariant()); }},
      {"Null edited into a primary key", db::kErrNullInKey,
       [&] {
         // Keys holds one row ("a", 1, 1, Null); edit stands on it and Null goes into a primary
         // key field.
         db::Recordset rs = d_.openRecordset("Keys");
         rs.edit();
         rs.setValue("A000", QVariant());
         rs.update();
       }},
      {"Null in a primary key by SQL", db::kErrNullInKey,
       [&] { d_.execute("INSERT INTO Keys (A000, L000, L001) VALUES ('c', NULL, 3)"); }},
      {"Null in a required index by SQL", db::kErrNullInKey,
       [&] { d_.execute("UPDATE Keys SET L001 = NULL"); }},
      {"zero length", db::kErrZeroLength,
       [&] {
         db::Recordset rs = newRow();
         rs.setValue("A000", "");
         rs.update();
       }},
      {"byte above range", db::kErrNumericOverflow,
       [&] {
         db::Recordset rs = newRow();
         // A Byte holds 0 to 255, so 256 here and -1 below are both one step outside.
         rs.setValue("Y", 256);
         rs.update();
       }},
      {"byte below range", db::kErrNumericOverflow,
       [&] {
         db::Recordset rs = newRow();
         rs.setValue("Y", -1);
         rs.update();
       }},
      {"integer out of range", db::kErrNumericOverflow,
       [&] {
         db::Recordset rs = newRow();
         // 32768 is one above 32767, the top of a 16-bit Integer.
         rs.setValue("I", 32768);
         rs.update();
       }},
      {"long out of range", db::kErrNumericOverflow,
       [&] {
         db::Recordset rs = newRow();
         // 1 << 31 is 2147483648, one above the top of a 32-bit Long.
         rs.setValue("L000", qint64(1) << 31);
         rs.update();
       }},
      {"compact an open file", db::kErrInUse,
       [&] { ws().compactDatabase(path("e.mdb"), path("new.mdb"), "", ""); }},
      {"closed recordset", db::kErrObjectInvalid,
       [&] {
         db::Recordset rs = data();
         // A closed recordset raises kErrObjectInvalid, unlike the never-set one, which raises
         // kErrObjectNotSet.
         rs.close();
         rs.moveFirst();
       }},
      {"text into a number", db::kErrTypeConversion,
       [&] {
         db::Recordset rs = newRow();
         // The text is accepted by setValue; the conversion fails at update.
         rs.setValue("L000", "abc");
         rs.update();
       }},
      {"text sought on a number", db::kErrTypeConversion,
       [&] {
         db::Recordset rs = d_.openRecordset("Numbers");
         rs.setIndex("Key00");
         rs.seek("=", {"x1"});
       }},
      {"unknown index", db::kErrNotAnIndex, [&] { data().setIndex("Key09"); }},
  };
  // SCOPED_TRACE adds the case name to every failure inside the loop body.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that returns normally is a failure; an exception that is not a DbError leaves the
    // loop and ends the test.
    try {
      c.action();
      ADD_FAILURE() << "raised nothing";
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.number(), c.expected);
      // Every raised error must also carry a text, not only a number.
      EXPECT_FALSE(e.description().isEmpty());
    }
  }
}

TEST_F(ErrorTest, ClosedHandlesAreNoLongerValid) {
  db::Recordset rs = data();
  // Closing the database also closes the recordset opened from it.
  d_.close();
  d_.close();  // closing twice is harmless
  EXPECT_FALSE(rs.isOpen());
  EXPECT_EQ(errorOf([&] { rs.moveNext(); }), db::kErrObjectInvalid);
  EXPECT_EQ(errorOf([&] { d_.openRecordset("Data"); }), db::kErrObjectInvalid);

  db::Database again = ws().openDatabase(path("e.mdb"), false, false, "");
  // Closing the workspace also makes databases opened through it invalid.
  ws().close();
  EXPECT_TRUE(ws().isClosed());
  EXPECT_EQ(errorOf([&] { again.tableNames(); }), db::kErrObjectInvalid);
}

TEST_F(ErrorTest, TruncatedFileIsReportedAsDamaged) {
  d_.close();
  {
    db::Database d = ws().createDatabase(path("cut.mdb"), "pw");
    d.createTable(
        table("Big", {field("A000", db::FieldType::Text), field("M", db::FieldType::Memo)}));
    db::Recordset rs = d.openRecordset("Big");
    // 400 rows of 500-character memos make the file large enough that halving it cuts away stored
    // rows.
    for (int i = 0; i < 400; ++i) addRow(rs, {QString::number(i), QString("x").repeated(500)});
    d.close();
  }
  QFile f(path("cut.mdb"));
  // Keeps the first half of the file and drops the rest.
  ASSERT_TRUE(f.resize(f.size() / 2));
  // The damage shows at open or at the latest when the rows are read, always as 3049.
  const int error = errorOf([&] {
    db::Recordset rs = ws().openDatabase(path("cut.mdb"), false, true, "pw").openRecordset("Big");
    // Reading every memo forces the rows in the lost half to be read.
    column(rs, "M");
  });
  EXPECT_EQ(error, db::kErrCannotOpen);
}

TEST_F(DbTest, DamagedPageIsReportedAsDamagedByTheCheckAndByCompaction) {
  {
    db::Database d = ws().createDatabase(path("hit.mdb"), "pw");
    d.createTable(table("Big",
                        {field("L000", db::FieldType::Long), field("M", db::FieldType::Memo)},
                        {index("Key00", {"L000"}, true)}));
    db::Recordset rs = d.openRecordset("Big");
    // 2000 rows of repeated memo text fill many pages, so the middle page holds data.
    for (int i = 0; i < 2000; ++i) addRow(rs, {i, QString("行%1").arg(i).repeated(20)});
    d.close();
  }
  QByteArray bytes;
  {
    QFile f(path("hit.mdb"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Rounds down to a 4096-byte boundary: an 800000-byte file gives 195 pages, half is 97, so the
    // write starts at 397312 + 100.
    ASSERT_TRUE(f.seek(f.size() / 4096 / 2 * 4096 + 100));  // one page in the middle
    f.write(QByteArray(20, '\xAA'));
    f.seek(0);
    // Keeps the damaged file as it is now, to show later that neither compaction changed it.
    bytes = f.readAll();
  }
  db::Database d = ws().openDatabase(path("hit.mdb"), false, true, "pw");
  EXPECT_EQ(errorOf([&] { d.integrityCheck(); }), db::kErrCannotOpen);
  d.close();
  // Both compactions must fail on the damage, leave hit.mdb byte for byte as it was, and leave no
  // new.mdb.
  EXPECT_EQ(errorOf([&] { ws().compactInPlace(path("hit.mdb"), "pw", "pw"); }), db::kErrCannotOpen);
  EXPECT_EQ(errorOf([&] { ws().compactDatabase(path("hit.mdb"), path("new.mdb"), "pw", "pw"); }),
            db::kErrCannotOpen);
  QFile f(path("hit.mdb"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
  EXPECT_FALSE(QFile::exists(path("new.mdb")));
}

// The old engine's files start with four bytes and a signature; only those bytes matter here.
TEST_F(DbTest, OldEngineFileIsRefusedAsOfTheOldFormat) {
  for (const char* signature : {"Standard Jet DB", "Standard ACE DB"}) {
    SCOPED_TRACE(signature);
    QByteArray bytes("\x00\x01\x00\x00", 4);
    // Four bytes, a 15-byte signature and 4096 - 19 zero bytes make exactly one 4096-byte page.
    bytes += QByteArray(signature) + QByteArray(4096 - 19, '\0');
    writeFile(path("old.mdb"), bytes);
    // Refused with and without a password, since only the header is read.
    for (const QString password : {"", "pw"}) {
      try {
        ws().openDatabase(path("old.mdb"), false, false, password);
        ADD_FAILURE() << "opened";
      } catch (const db::DbError& e) {
        EXPECT_EQ(e.number(), db::kErrCannotOpen);
        EXPECT_TRUE(e.description().contains("旧形式")) << e.description().toStdString();
      }
    }
    db::Database d = ws().createDatabase(path("new.mdb"), "pw");
    // Attaching the old file is refused with the same number as opening it.
    EXPECT_EQ(errorOf([&] { d.attach(path("old.mdb"), "o", "pw"); }), db::kErrCannotOpen);
    d.close();
    // Removed so that the next signature's createDatabase does not meet kErrDatabaseExists.
    QFile::remove(path("new.mdb"));
  }
}

// Password trials refuse many passwords per file: SQLCipher must not print each refusal. The
// first key of a process sets its logging up, so the refusal runs in a fresh process: the
// writer's open is its first, and its own line is all it may print.
TEST_F(DbTest, RefusedPasswordPrintsNothing) {
  ws().createDatabase(path("pw.mdb"), "right").close();
  QProcess writer;
  writer.start(DB_CRASH_WRITER, {path("pw.mdb"), "wrong"});
  ASSERT_TRUE(writer.waitForFinished(60000));
  // The writer ends with 1 after the refused open.
  EXPECT_EQ(writer.exitCode(), 1);
  const QStringList lines =
      QString::fromLocal8Bit(writer.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  // Exactly one line, the writer's own, with the number and its description.
  EXPECT_EQ(lines, QStringList{"db_crash_writer: 3031 " + db::errorDescription(3031)});
}

TEST(DbErrorText, EveryNumberHasAJapaneseDescription) {
  for (int n : {9,    91,   3010, 3019, 3020, 3021, 3022, 3024, 3027, 3031, 3049, 3058, 3078,
                3163, 3167, 3204, 3265, 3270, 3314, 3315, 3349, 3356, 3420, 3421, 3800}) {
    const QString text = db::errorDescription(n);
    // Any code unit above 0x7F counts as text beyond plain ASCII.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7f; }))
        << n << ": " << text.toStdString();
  }
}

}  // namespace
