// One hierarchy update call as a whole: the name flags, the password retries, the unknown
// file, the version checks, a table that cannot be opened, the dispatch to the branches and a
// runtime error on the way.

#include "frame_fixture.h"

#include "support/sysdb_fixture.h"

#include "sample/tables.h"

#include "common/progress.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"

#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <memory>

using namespace vqm;
using namespace frametest;

namespace {

// Recorded when the file's version is above 22, the version these tests treat as current.
const QString kNewer = QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
// Recorded when the file's version is below the current one, as with 21 against 22 or 0 against 1.
const QString kOlder = QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
// Marker key of a user base price file, sent to the Kiso callee.
const QString kBaseKey = QStringLiteral("基礎_123456_1234567_ﾕｰｻﾞｰ");

// The start record of a call: status 0, then the label and the file name.
QString started(const QString& name, const QString& label = QStringLiteral("追加ﾃﾞｰﾀ")) {
  return QStringLiteral("0|") + label + QStringLiteral("|ﾒﾝﾃﾅﾝｽ開始|") + name +
         QStringLiteral("||");
}

// The end record, whose status is 0 for success and 1 for failure.
QString ended(const QString& name, int status, const QString& label = QStringLiteral("追加ﾃﾞｰﾀ")) {
  return QString::number(status) + QLatin1Char('|') + label + QStringLiteral("|ﾒﾝﾃﾅﾝｽ終了|") +
         name + QStringLiteral("||");
}

// The arguments the user price-file updates were handed, as "slot|folder|file|target".
struct PriceCalls {
  // Each recorded call as "kind|slot|folder|file|target".
  QStringList calls;
  // Returned by every recorded callee, so a test can make the price update fail.
  int result = 0;
};

// Both price callees append their arguments to the given PriceCalls and return its result. into is
// held by reference, so it must outlive the calls; the fixture member does.
void recordPriceCalls(PriceCalls& into) {
  auto record = [&into](const QString& kind) {
    return
        [&into, kind](const QString& folder, const QString& file, int slot, const QString& target) {
          into.calls << kind + QLatin1Char('|') + QString::number(slot) + QLatin1Char('|') +
                            folder + QLatin1Char('|') + file + QLatin1Char('|') + target;
          return into.result;
        };
  };
  g().callees.M200UpdKiso = record(QStringLiteral("Kiso"));
  g().callees.M200UpdSonryo = record(QStringLiteral("Sonryo"));
}

class M200MntTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Recorders are installed before every test, so no real price update runs.
    recordPriceCalls(prices);
  }
  // Folders end with a slash, in the same form the callees receive them.
  QString folder(const QString& sub) const { return path(sub) + QLatin1Char('/'); }
  PriceCalls prices;
};

TEST_F(M200MntTest, NameFlagsAreSetFromEveryFileName) {
  struct Case {
    QString name;
    bool showBefore;
    int sabun;
  };
  const Case cases[] = {{"追加階層前表示.mdb", true, 0},
                        {"追加_差分.mdb", false, 1},
                        {"追加階層前表示_差分.mdb", false, 1},
                        {"追加.mdb", false, 0}};
  // Both flags start set, so each case shows them reassigned from the name. The third name carries
  // both parts, yet only the difference flag is set.
  g().blnShowBefore = true;
  g().blnSabunFile = 1;
  for (const Case& c : cases) {
    int pos = 0;
    // No file exists, so run returns -1 after setting the flags.
    EXPECT_EQ(run(path("upd/" + c.name), pos), -1) << c.name.toStdString();  // no such file
    EXPECT_EQ(g().blnShowBefore, c.showBefore) << c.name.toStdString();
    EXPECT_EQ(g().blnSabunFile, c.sabun) << c.name.toStdString();
  }
}

TEST_F(M200MntTest, PasswordRetriesEndInTheSlotThatOpensAndMoveTheTargetFolder) {
  struct Case {
    QString letter;
    int intmode;
    int slot;
    QString targetFolder;
  };
  // The letter chooses the password that opens the file. The expected slot and target folder
  // follow it: C gives 23 and data, B with mode 101 gives 22, D gives 24 and LINK, and E gives 27
  // and LINK whatever the mode.
  const Case cases[] = {{"C", 0, 23, "data"},
                        {"B", 101, 22, "data"},
                        {"D", 0, 24, "LINK"},
                        {"E", 0, 27, "LINK"},
                        {"E", 101, 27, "LINK"}};
  int n = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("ﾕｰｻﾞｰ基礎%1.mdb").arg(++n);
    createFile(path("upd/" + name), c.letter, {{kBaseKey, 1}}, {});
    prices.calls.clear();
    int pos = 0;
    EXPECT_EQ(run(path("upd/" + name), pos, 0, c.intmode), 0) << c.letter.toStdString();
    EXPECT_EQ(prices.calls, QStringList("Kiso|" + QString::number(c.slot) + "|" + folder("upd") +
                                        "|" + name + "|" + folder(c.targetFolder)));
    // The slot the file opened in is closed again after the call.
    EXPECT_FALSE(g().dbSlot[static_cast<std::size_t>(c.slot)].isOpen());
  }
  // Two records per file over five files.
  EXPECT_EQ(log().size(), 10);
  EXPECT_EQ(g().intMainteErr, 0);
}

TEST_F(M200MntTest, AFileThatOpensWithNoPasswordOfItsSideIsRecordedAndEnds) {
  createFile(path("upd/他.mdb"), "S", {{kBaseKey, 1}}, {});
  // pos starts at 4 to show that a failed open sets it back to 0.
  int pos = 4;
  EXPECT_EQ(run(path("upd/他.mdb"), pos), -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(log("I001, M010, A010, A011"), QStringList({"0|追加ﾃﾞｰﾀ|他.mdb|", "1|ｵｰﾌﾟﾝ|他.mdb|"}));
  EXPECT_TRUE(prices.calls.isEmpty());
  // Neither price update runs, and the run error becomes 3031.
  EXPECT_EQ(g().intMainteErr, 3031);
}

TEST_F(M200MntTest, PriceFilesGoToTheirUpdateAndItsFailureFailsTheCall) {
  const QString rental = updateFile("損料.mdb", {{QStringLiteral("損料_1234_123_ﾕｰｻﾞｰ"), 1}});
  // The callee's -1 fails the whole call: run returns -1, the end record has status 1, and
  // intMainteErr is -1.
  prices.result = -1;
  int pos = 0;
  EXPECT_EQ(run(rental, pos), -1);
  EXPECT_EQ(prices.calls,
            QStringList("Sonryo|23|" + folder("upd") + "|損料.mdb|" + folder("data")));
  EXPECT_EQ(log(), QStringList({started("損料.mdb"), ended("損料.mdb", 1)}));
  EXPECT_EQ(g().intMainteErr, -1);
}

TEST_F(M200MntTest, AnUnexpectedDistrictValueWarnsAndGoesOnWithoutALabel) {
  const QString file = updateFile("基礎.mdb", {{kBaseKey, 1}});
  int pos = 0;
  // A district value of 5 matches no case. After one box the call goes on with an empty label and
  // succeeds.
  EXPECT_EQ(run(file, pos, 5), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 1 (m200mnt) inttiku  = 5");
  EXPECT_EQ(log(), QStringList({started("基礎.mdb", ""), ended("基礎.mdb", 0, "")}));
}

TEST_F(M200MntTest, AFileOfNoKnownKindIsRecordedAndSetsTheCounterBack) {
  const QString file = updateFile("何か.mdb", {{QStringLiteral("何か"), 22}});
  int pos = 3;
  // A district value of -1 gives the district label. An unknown key writes the out-of-scope
  // record, fails, sets pos back to 0 and closes the update file.
  EXPECT_EQ(run(file, pos, -1), -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(log(), QStringList({started("何か.mdb", "地区ﾃﾞｰﾀ"),
                                "1|地区ﾃﾞｰﾀ更新|対象外のﾃﾞｰﾀです。|何か.mdb||",
                                ended("何か.mdb", 1, "地区ﾃﾞｰﾀ")}));
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
}

TEST_F(M200MntTest, VersionsThatDoNotFitStopTheFileBeforeAnyTable) {
  struct Case {
    int version;
    int answer;
    QString message;
    int skip;
    int cancel;
    size_t boxes;
  };
  // Version 23 is newer and asks the user. OK skips the file, and Cancel also cancels the run.
  // Version 21 is older and is recorded without a box, so nothing changes.
  const Case cases[] = {{23, ui::vbOK, kNewer, -1, 0, 1},
                        {23, ui::vbCancel, kNewer, -1, -1, 1},
                        {21, ui::vbOK, kOlder, 0, 0, 0}};
  for (const Case& c : cases) {
    g().intSkipFile = 0;
    g().intCancel = 0;
    boxes.clear();
    answers = {c.answer};
    const QString name = QStringLiteral("損料%1_%2.mdb").arg(c.version).arg(c.answer);
    const QString file =
        updateFile(name, {{QStringLiteral("書出_損料単価_ﾕｰｻﾞｰ"), c.version}}, dataTables());
    // Slices the log so each case sees only its own records.
    const int before = log().size();
    int pos = 0;
    EXPECT_EQ(run(file, pos), -1);
    EXPECT_EQ(log().mid(before),
              QStringList({started(name), "1|ﾊﾞｰｼﾞｮﾝ|" + c.message + "|" + name + "|" +
                                              QString::number(c.version) + "|22"}));
    EXPECT_EQ(g().intSkipFile, c.skip);
    EXPECT_EQ(g().intCancel, c.cancel);
    ASSERT_EQ(boxes.size(), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(boxes[0].text, "ﾌｧｲﾙ:" + name + "\n" + kNewer + "\nﾊﾞｰｼﾞｮﾝ:23 > 22");
      EXPECT_EQ(boxes[0].style, ui::vbOKCancel | ui::vbCritical);
      EXPECT_EQ(boxes[0].title, "確認");
    }
    // In all three cases the file stops before any kind is marked.
    EXPECT_EQ(g().strRunMark, QString(50, ' ')) << "nothing applied";
  }
}

TEST_F(M200MntTest, MissingMarkersOfTheInstalledFilesAreRecordedWithTheirSubjects) {
  // Installed files without their markers take the place of the other and the user file.
  int err = 0;
  QString msg;
  // The installed link and user slots are replaced by files without markers.
  createFile(path("data/空.mdb"), "E", {}, {"T400"});
  dbopen(path("data/空.mdb"), slotOther, false, err, false, msg);
  createFile(path("data/空2.mdb"), "C", {}, dataTables());
  dbopen(path("data/空2.mdb"), slotUser, false, err, false, msg);
  ASSERT_EQ(err, 0);
  const QString names = updateFile("名称.mdb", {{"書出_名称情報_ﾕｰｻﾞｰ", 22}}, {"T400"});
  const QString rental = updateFile("損料.mdb", {{"書出_損料単価_ﾕｰｻﾞｰ", 22}}, dataTables());
  int pos = 0;
  EXPECT_EQ(run(names, pos), -1);
  EXPECT_EQ(run(rental, pos), -1);
  // Each installed file missing its marker gives one record naming that file, found only through
  // the records that contain "|data|".
  EXPECT_EQ(log().filter("|data|"),
            QStringList({"1|その他|その他ﾌｧｲﾙではありません。|" + linkFile() + "|data|",
                         "1|ﾕｰｻﾞｰ|基本_ﾕｰｻﾞｰﾌｧｲﾙではありません。|" + userFile() + "|data|"}));
}

TEST_F(M200MntTest, UserPriceFilesAreCheckedAgainstTheVersionThisSystemReads) {
  struct Case {
    QString key;
    int version;
    QStringList records;  // after the start record
    bool updated;
  };
  const QString name = QStringLiteral("基礎.mdb");
  // A user price file is read at version 1: 1 updates, while 2 and 0 are recorded as newer or
  // older with no box. A standard-side key is out of scope and fails with status 1.
  const Case cases[] = {
      {kBaseKey, 1, {ended(name, 0)}, true},
      {kBaseKey, 2, {"1|ﾊﾞｰｼﾞｮﾝ|" + kNewer + "|" + name + "|2|"}, false},
      {kBaseKey, 0, {"1|ﾊﾞｰｼﾞｮﾝ|" + kOlder + "|" + name + "|0|"}, false},
      // The first key after the prefix is one of the standard side: no user price file.
      {QStringLiteral("基礎_123456_1234567_標準"),
       1,
       {"1|追加ﾃﾞｰﾀ更新|対象外のﾃﾞｰﾀです。|" + name + "||", ended(name, 1)},
       false}};
  int n = 0;
  for (const Case& c : cases) {
    // One folder per case, because every case uses the same file name.
    const QString file = path(QStringLiteral("upd/%1/").arg(++n));
    QDir().mkpath(file);
    createFile(file + name, "C", {{c.key, c.version}, {"基礎_zz", 1}}, {});
    prices.calls.clear();
    const int before = log().size();
    int pos = 0;
    run(file + name, pos);
    // The slice skips the start record.
    EXPECT_EQ(log().mid(before + 1), c.records) << c.key.toStdString() << c.version;
    EXPECT_EQ(prices.calls.size(), c.updated ? 1 : 0);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(M200MntTest, ATableThatCannotBeOpenedKeepsTheBranchFromRunningButNotTheCompletion) {
  QStringList tables = dataTables();
  // The update file lacks T224, so opening kind 2 fails on it.
  tables.removeAll("T224");
  const QString file = updateFile("損料.mdb", {{"書出_損料単価_ﾕｰｻﾞｰ", 22}}, tables);
  int pos = 0;
  EXPECT_EQ(run(file, pos), -1);
  // The open failure, then the completion's failed close of T224, then the end record.
  EXPECT_EQ(log("I001, M010, A010, A011"),
            QStringList({"0|追加ﾃﾞｰﾀ|損料.mdb|", "1|ｵｰﾌﾟﾝ|損料.mdb|T224", "1|ｸﾛｰｽﾞ|損料.mdb|T224",
                         "1|追加ﾃﾞｰﾀ|損料.mdb|"}));
  // Nothing is written to the text log, so no branch ran.
  EXPECT_TRUE(textLog().filter("not built").isEmpty()) << "no dispatch";
  // Completion still marks kind 2, at index 1.
  EXPECT_EQ(g().strRunMark.mid(0, 3), " * ");
  for (const int slot : {30, 31, 40, 50, 51, 60, 61}) {
    EXPECT_FALSE(g().rsSlot[static_cast<std::size_t>(slot)].isOpen()) << slot;
  }
  EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
}

// Each kind reaches its branch and ends normally on empty tables. (The names and
// auto-load kinds need the real layout of T400, the pattern kinds that of their header and
// detail tables: their own tests cover them.)
TEST_F(M200MntTest, EachKindGoesToItsBranchAndTheCompletionFollows) {
  struct Case {
    QString key;
    int kind;
  };
  const Case cases[] = {{"書出_損料単価_ﾕｰｻﾞｰ", 2},        {"書出_出力帳票ﾊﾟﾀｰﾝ_ﾕｰｻﾞｰ", 11},
                        {"書出_初期値設定_ﾕｰｻﾞｰ", 15},     {"書出_発注者_ﾕｰｻﾞｰ", 17},
                        {"書出_単価地区対応表_ﾕｰｻﾞｰ", 18}, {"書出_対応ｺｰﾄﾞ損料単価_ﾕｰｻﾞｰ", 22},
                        {"書出_学習情報_ﾕｰｻﾞｰ", 330}};
  // T330 and T400 are added so every kind listed finds its tables.
  const QStringList tables = dataTables() + QStringList({"T330", "T400"});
  for (const Case& c : cases) {
    const QString name = QString::number(c.kind) + ".mdb";
    const QString file = updateFile(name, {{c.key, 22}}, tables);
    // Removes the text log so each kind is checked for lines of its own.
    QFile::remove(path("VQS.log"));
    g().intMainteErr = 0;
    const int before = log().size();
    int pos = 0;
    int result = 1;
    EXPECT_NO_THROW(result = run(file, pos)) << c.kind;
    EXPECT_EQ(result, 0) << c.kind;
    EXPECT_EQ(textLog(), QStringList()) << c.kind;
    EXPECT_EQ(log().mid(before), QStringList({started(name), ended(name, 0)})) << c.kind;
    // Kind k is marked at index k - 1, but kind 330 is never marked.
    if (c.kind != 330) {
      EXPECT_EQ(g().strRunMark.at(c.kind - 1), '*') << c.kind;
    }
    EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
  }
  // Seven kinds minus the learning data leaves six marks.
  EXPECT_EQ(g().strRunMark.count('*'), 6) << "no mark for the learning data";
}

TEST_F(M200MntTest, TheFirstSingleKindKeyInTheSearchOrderWins) {
  const QString file = updateFile(
      "標準.mdb", {{"書出_単価表_標準", 22}, {"書出_基礎単価_標準", 22}}, dataTables(), true);
  int pos = 0;
  EXPECT_EQ(run(file, pos, 0, 101), 0);
  // Only kind 1 is marked, at index 0.
  EXPECT_EQ(g().strRunMark.left(6), "*     ");
}

TEST_F(M200MntTest, ABaseFileKindWhoseVersionDoesNotFitIsPassedOver) {
  const QString file = updateFile("基本.mdb", {{"基本_ﾕｰｻﾞｰ", 21}}, dataTables());
  const QString older = "現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。";
  // pos 2 is set back to 0, and intSkipFile becomes -1 because the version, 21, is older.
  int pos = 2;
  EXPECT_EQ(run(file, pos), -1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(g().intSkipFile, -1);
  // The close record carries the version message and names the installed user file.
  EXPECT_EQ(log(), QStringList({started("基本.mdb"), "0|追加ﾃﾞｰﾀ|機械運転単価表|基本.mdb||",
                                "1|ﾊﾞｰｼﾞｮﾝ|" + older + "|基本.mdb|21|22",
                                "1|ｸﾛｰｽﾞ|" + older + "|" + userFile() + "|data|"}));
  EXPECT_EQ(g().strRunMark, QString(50, ' '));
}

TEST_F(M200MntTest, TraceLinesMarkTheStepsWhenTheTextLogIsOn) {
  // Turns the text log on, so run writes trace lines to a VQS?.log file.
  g().intLogFlg = 1;
  const QString file = updateFile("名称.mdb", {{"書出_名称情報_ﾕｰｻﾞｰ", 22}}, {"T400"});
  int pos = 0;
  run(file, pos);
  const QStringList files = QDir(appPath()).entryList({"VQS?.log"});
  ASSERT_EQ(files.size(), 1);
  QStringList lines;
  for (const QString& line : vqmtest::readLogLines(path(files[0]))) {
    // Keeps only this unit's lines, without their first field.
    if (line.contains("vqmm200")) lines << line.section(',', 1);
  }
  const QString head = "vqmm200[m200mnt],名称.mdb,";
  // The numbered steps run from 1 to 11, skipping 5 to 9. Step 4 carries 27, the kind of the names
  // file.
  EXPECT_EQ(lines, QStringList({head + "更新開始,,,,,,,,", head + "1,,,,,,,,", head + "2,,,,,,,,",
                                head + "3,,,,,,,,", head + "4,,,,,,,,27", head + "10,,,,,,,,",
                                head + "11,,,,,,,,", head + "更新終了,,,,,,,,"}));
}

// A progress window whose kind text raises, as a failing window would.
class FailingProgress : public QWidget, public Progress {
 public:
  void setProgressText(const QString& panel, const QString&) override {
    texts << panel;
    if (panel.contains("\r\r")) throw text::RuntimeError(5, "progress");
  }
  void setCancelEnabled(bool) override {}
  bool cancelEnabled() const override { return true; }
  void unload() override {}
  QStringList texts;
};

TEST_F(M200MntTest, ARuntimeErrorEndsTheCallWithTheUpdateFileClosed) {
  vqmtest::ensureWidgetApplication();
  // The fixture's window is replaced by one that keeps every panel text it is given.
  auto window = std::make_unique<FailingProgress>();
  FailingProgress* progress = window.get();
  g().frmProgress = std::move(window);
  const QString file = updateFile("名称.mdb", {{"書出_名称情報_ﾕｰｻﾞｰ", 22}}, {"T400"});
  int pos = 5;
  // The error leaves run uncaught, yet pos is set back to 0 and the update file is closed.
  EXPECT_THROW(run(file, pos), text::RuntimeError);
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
  EXPECT_EQ(progress->texts, QStringList({"追加ﾃﾞｰﾀ 名称.mdb 更新中",
                                          "名称情報 更新中\r\r追加ﾃﾞｰﾀ 名称.mdb 更新中"}));
  // Only the start record was written before the throw.
  EXPECT_EQ(log(), QStringList(started("名称.mdb")));
}

// The header and detail tables of the sheet patterns and code reassignments.
void usePatternLayouts(std::map<QString, db::TableDef>& layouts) {
  using db::FieldType;
  using sample::field;
  // These T280 and T282 layouts replace the defaults before the user file is rebuilt. Here T280
  // keys on I000 and keeps its text in M010.
  layouts["T280"] =
      sample::table("T280",
                    {field("L000", FieldType::Long), field("D000", FieldType::Date),
                     field("D001", FieldType::Date), field("A000", FieldType::Text, 30),
                     field("I000", FieldType::Integer), field("M010", FieldType::Memo)},
                    {sample::index("Key00", {"L000", "D000", "D001", "A000", "I000"}, true)});
  // T282 keys on the code, I000, A001 and L001, and keeps its settings in M900.
  layouts["T282"] =
      sample::table("T282",
                    {field("L000", FieldType::Long), field("A000", FieldType::Text, 30),
                     field("I000", FieldType::Integer), field("A001", FieldType::Text, 20),
                     field("L001", FieldType::Long), field("M900", FieldType::Memo)},
                    {sample::index("Key00", {"L000", "A000", "I000", "A001", "L001"}, true)});
}

// Reads the user file's rows in Key00 order, printing dates as ISO days.
QStringList tableRows(const QString& table) {
  QStringList out;
  db::Recordset rs = g().dbSlot[slotUser].openRecordset(table);
  rs.setIndex("Key00");
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
    QStringList values;
    for (int i = 0; i < rs.fieldCount(); ++i) {
      const QVariant v = rs.value(i);
      values << (v.typeId() == QMetaType::QDateTime ? v.toDate().toString(Qt::ISODate)
                                                    : v.toString());
    }
    out << values.join(',');
  }
  rs.close();
  return out;
}

// A district file of all kinds that carries no sheet patterns (no header of kind 31) is not
// stopped there: the next call applies its code reassignments (kind 32), and the run's error
// stays clear.
TEST_F(M200MntTest, AFileOfAllKindsWithoutSheetPatternsGoesOnWithTheCodeReassignments) {
  usePatternLayouts(layouts);
  // Rebuilds the user file with the layouts above.
  ASSERT_NO_FATAL_FAILURE(remakeUserFile());
  const QVariant from = QDateTime(QDate(1997, 1, 1), QTime());
  const QVariant to = QDateTime(QDate(2099, 12, 31), QTime());
  const QString file = path("upd/地区.mdb");
  // One T280 row of book 3 and one T282 row with a null M900.
  createFile(file, "C", {{"基本_ﾕｰｻﾞｰ", 22}}, dataTables(),
             {{"T280", {{3, from, to, "CodeTukekae", 0, "NEW"}}},
              {"T282", {{3, "A", 0, "", 1, QVariant()}}}});
  // Every component call answers "MERGED " followed by the second input text. T280's expected M010
  // shows that answer.
  setComponentCall(
      [](const QString&, const ComponentTexts& in, ComponentTexts& out, ComponentError&) {
        out.emplace_back("return", "MERGED " + in.at(1).second);
        return true;
      });
  int pos = 10;
  // pos 10 leads to kind 31. The call succeeds, pos moves to 11, and no error is set.
  EXPECT_EQ(run(file, pos, -1), 0);
  EXPECT_EQ(pos, 11);
  EXPECT_EQ(g().intMainteErr, 0);
  // The second call, at pos 11, handles kind 32 and ends at 12.
  EXPECT_EQ(run(file, pos, -1), 0);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(tableRows("T280"),
            QStringList("3,1997-01-01,2099-12-31,CodeTukekae,0,MERGED コード付替_地区"));
  // The detail's null M900 receives only the mark.
  EXPECT_EQ(tableRows("T282"), QStringList("3,A,0,,1,代理店=data;"));
  EXPECT_EQ(g().intMainteErr, 0);
}

}  // namespace
