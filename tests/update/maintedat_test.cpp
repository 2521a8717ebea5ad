// The data-version check of an incoming data file against the installed data.

#include "datafiles_fixture.h"

#include "common/registry.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"
#include "update/maintedat.h"

#include <QDir>
#include <QFile>

using namespace vqm;
using updatetest::Marker;

namespace {

constexpr int kInstalled = 2;  // data version of every installed file here
constexpr int kPassedIn = 7;   // the state the caller passes: a pass leaves it as it was

struct Result {
  QString copyPath;
  int state = kPassedIn;
  qint32 err = 0;
  QString message;
};

class MainteDatTest : public updatetest::DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    stdFile = dataFile("data/std.mdb", "B", {{"基本_標準", kInstalled}});
    userFile = dataFile("data/user.mdb", "C", {{"基本_ﾕｰｻﾞｰ", kInstalled}});
    registerTable("T330", dataFile("data/learn.mdb", "D", {{"学習", kInstalled}}));
    registerTable("T400", dataFile("data/other.mdb", "E", {{"その他", kInstalled}}));
    registerTable("T000", dataFile("data/design.mdb", "A", {{"設計書", kInstalled}}));
    work = path("work/");
    QDir().mkpath(work);
  }

  Result run(const QString& incoming, int kind = 1, qint32 err = 0) {
    Result r;
    r.err = err;
    MainteDat(kind, incoming, stdFile, userFile, work, r.copyPath, r.state, r.err, 0, r.message);
    EXPECT_FALSE(g().dbSlot[0].isSet());
    EXPECT_FALSE(g().rsSlot[0].isSet());
    return r;
  }

  QString stdFile;
  QString userFile;
  QString work;
};

enum class Outcome { Pass, VersionUp, Newer };

// Each class of file, each by the letter that opens it, older, equal and newer than what is
// installed (or, for user unit-price data sets, than the supported version 1).
TEST_F(MainteDatTest, ComparesEachClassWithItsInstalledCounterpart) {
  struct Case {
    const char* letter;
    const char* marker;
    QVariant version;
    Outcome outcome;
  } const cases[] = {
      {"B", "書出_標準", 1, Outcome::VersionUp},
      {"B", "書出_標準", 2, Outcome::Pass},
      {"B", "書出_標準", 3, Outcome::Newer},
      {"C", "基本_ﾕｰｻﾞｰ", 1, Outcome::VersionUp},
      {"C", "基本_ﾕｰｻﾞｰ", 2, Outcome::Pass},
      {"C", "基本_ﾕｰｻﾞｰ", 3, Outcome::Newer},
      {"D", "書出_学習", 1, Outcome::VersionUp},
      {"D", "書出_学習", 3, Outcome::Newer},
      {"E", "書出_その他", 2, Outcome::Pass},
      {"E", "書出_その他", 3, Outcome::Newer},
      {"A", "設計書", 1, Outcome::VersionUp},
      {"A", "設計書", 3, Outcome::Newer},
      {"C", "基礎_ﾕｰｻﾞｰ", QVariant(), Outcome::VersionUp},  // Null reads 0
      {"C", "基礎_ﾕｰｻﾞｰ", 1, Outcome::Pass},
      {"C", "基礎_ﾕｰｻﾞｰ", 2, Outcome::Newer},
      {"C", "損料_ﾕｰｻﾞｰ", 0, Outcome::VersionUp},
      {"C", "損料_ﾕｰｻﾞｰ", 2, Outcome::Newer},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("in%1.mdb").arg(++n);
    SCOPED_TRACE(name.toStdString() + " " + c.letter + " " + c.marker);
    const QString incoming = dataFile("in/" + name, c.letter, {{c.marker, c.version}});
    g().intMainteErr = 0;
    g().intSkipFile = 0;
    const Result r = run(incoming);
    switch (c.outcome) {
      case Outcome::Pass:
        EXPECT_EQ(r.err, 0);
        EXPECT_EQ(r.state, kPassedIn);
        EXPECT_EQ(r.copyPath, incoming);
        EXPECT_FALSE(QFile::exists(work + name));
        break;
      case Outcome::VersionUp:
        EXPECT_EQ(r.err, 0);
        EXPECT_EQ(r.state, -1);
        EXPECT_EQ(r.copyPath, work + name);
        EXPECT_EQ(bytes(work + name), bytes(incoming));
        break;
      case Outcome::Newer:
        EXPECT_EQ(r.err, -3);
        EXPECT_EQ(r.state, 0);
        EXPECT_EQ(g().intMainteErr, -3);
        EXPECT_EQ(g().intSkipFile, -1);
        EXPECT_TRUE(r.message.startsWith("現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが対応していない"));
        EXPECT_FALSE(QFile::exists(work + name));
        break;
    }
    if (c.outcome != Outcome::Newer) {
      EXPECT_EQ(g().intMainteErr, 0);
      EXPECT_EQ(g().intSkipFile, 0);
      EXPECT_TRUE(r.message.isEmpty());
    }
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainteDatTest, ARefusalNamesBothFilesOrOnlyTheIncomingDataSet) {
  const QString standard = dataFile("in/s.mdb", "B", {{"書出_標準", 5}});
  EXPECT_EQ(run(standard).message,
            "現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。\r元　：ﾃﾞｰﾀ[" + standard +
                "]   ﾊﾞｰｼﾞｮﾝ：5\r対象：ﾃﾞｰﾀ[" + stdFile + "]   ﾊﾞｰｼﾞｮﾝ：2");
  const QString rental = dataFile("in/r.mdb", "C", {{"損料_2024", 3}});
  EXPECT_EQ(run(rental).message,
            "現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。\r元:ﾃﾞｰﾀ[" + rental +
                "]   ﾊﾞｰｼﾞｮﾝ：3");
}

// An earlier file's version-up need survives a file that passes.
TEST_F(MainteDatTest, APassKeepsTheVersionUpOfAnEarlierFile) {
  Result r;
  r.state = -1;
  MainteDat(0, dataFile("in/eq.mdb", "B", {{"書出_標準", 2}}), stdFile, userFile, work, r.copyPath,
            r.state, r.err, 0, r.message);
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.state, -1);
}

// What is not a data file of the suite, by the label of the kind.
TEST_F(MainteDatTest, AFileWithoutAnIdentifyingRowIsNoData) {
  struct Case {
    int kind;
    const char* message;
  } const cases[] = {{0, "差分データではありません。"},   {100, "差分データではありません。"},
                     {101, "追加データではありません。"}, {2, "追加データではありません。"},
                     {6, "地区データではありません。"},   {3, "データではありません。"}};
  // "書類" sorts after "書出_" but is no export row; "基本_標準" is looked for on the
  // installed side only.
  const QString incoming = dataFile("in/x.mdb", "B", {{"書類", 1}, {"基本_標準", 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Result r = run(incoming, c.kind);
    EXPECT_EQ(r.err, -1);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.state, kPassedIn);
  }
  ASSERT_EQ(boxes.size(), 1u);  // the warning for kind 3
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmsabn] 37 (maintedat) ind mod 100 = 3");
}

TEST_F(MainteDatTest, AnInstalledFileOfAnotherKindIsRefused) {
  stdFile = dataFile("data/std2.mdb", "B", {{"基本_ﾕｰｻﾞｰ", kInstalled}});
  const Result r = run(dataFile("in/s.mdb", "B", {{"書出_標準", 1}}));
  EXPECT_EQ(r.err, -1);
  EXPECT_EQ(r.message, "対象データの種類が違います。");
  EXPECT_EQ(r.state, kPassedIn);
}

// An installed file that cannot be read is a failure, never a comparison with version 0.
TEST_F(MainteDatTest, AnUnreadableInstalledFileFailsTheCheck) {
  const QString incoming = dataFile("in/u.mdb", "C", {{"基本_ﾕｰｻﾞｰ", 1}});
  userFile.clear();
  Result r = run(incoming);
  EXPECT_EQ(r.err, 3024);
  EXPECT_TRUE(r.message.startsWith("対象：ﾃﾞｰﾀ[]\rｺｰﾄﾞ=3024 内容=")) << r.message.toStdString();
  EXPECT_EQ(r.state, kPassedIn);

  userFile = dataFile("data/wrong.mdb", "other password", {{"基本_ﾕｰｻﾞｰ", 1}});
  r = run(incoming);
  EXPECT_EQ(r.err, 3031);
  EXPECT_EQ(r.state, kPassedIn);
}

// A class whose installed counterpart is registered nowhere: the failure names the table that
// has no file, as there is no file to name.
TEST_F(MainteDatTest, ACounterpartRegisteredNowhereIsNamedByItsTable) {
  struct Case {
    const char* letter;
    const char* marker;
    QString table;
  } const cases[] = {
      {"D", "書出_学習", "T330"}, {"E", "書出_その他", "T400"}, {"A", "設計書", "T000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.toStdString());
    for (std::size_t i = 0; i < g().strTblName.size(); ++i) {
      if (g().strTblName[i] != c.table) continue;
      g().strTblName[i].clear();
      g().strTblFile[i].clear();
    }
    const Result r = run(dataFile("in/" + c.table + ".mdb", c.letter, {{c.marker, 1}}));
    EXPECT_EQ(r.err, db::kErrFileNotFound);
    EXPECT_EQ(r.message, "対象：ﾃｰﾌﾞﾙ[" + c.table + "] のﾃﾞｰﾀﾌｧｲﾙが登録されていません。");
    EXPECT_EQ(r.state, kPassedIn);
    EXPECT_TRUE(QDir(work).isEmpty());
  }
}

TEST_F(MainteDatTest, AFileNoPasswordOpensFailsWithTheEnginesError) {
  SaveSetting(regApp(), "mainte", "Mainte.verflg", "1");
  const Result r = run(dataFile("in/p.mdb", "no such password", {{"書出_標準", 1}}));
  EXPECT_EQ(r.err, 3031);
  EXPECT_EQ(r.state, kPassedIn);
  // The engine's reason goes with the number into the run's record.
  EXPECT_EQ(r.message, "パスワードが正しくありません。");
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(GetSetting(regApp(), "mainte", "Mainte.verflg"), "0");

  EXPECT_EQ(run(path("in/missing.mdb")).err, 3024);
}

// A copy left in the work folder by an earlier run is replaced, and the new copy is writable
// even when the incoming file is read-only.
TEST_F(MainteDatTest, TheVersionUpCopyReplacesAnOldCopyAndIsWritable) {
  const QString incoming = dataFile("in/old.mdb", "B", {{"書出_標準", 1}});
  makeReadOnly(incoming);
  QFile stale(work + "old.mdb");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("stale");
  stale.close();
  const Result r = run(incoming);
  EXPECT_EQ(r.state, -1);
  EXPECT_EQ(bytes(work + "old.mdb"), bytes(incoming));
  EXPECT_TRUE(writable(work + "old.mdb"));
  EXPECT_FALSE(writable(incoming));
}

// Unpacked into the work folder already: nothing is copied or changed.
TEST_F(MainteDatTest, AnUnpackedFileNeedsNoCopy) {
  const QString incoming = dataFile("elsewhere/u.mdb", "B", {{"書出_標準", 1}});
  makeReadOnly(incoming);
  for (const int kind : {100, 106}) {
    const Result r = run(incoming, kind);
    EXPECT_EQ(r.state, -1);
    EXPECT_EQ(r.copyPath, work + "u.mdb");
  }
  EXPECT_TRUE(QDir(work).isEmpty());
  EXPECT_FALSE(writable(incoming));
}

TEST_F(MainteDatTest, AnEmptyWorkFolderIsRefused) {
  work.clear();
  const QString incoming = dataFile("in/o.mdb", "B", {{"書出_標準", 1}});
  const Result r = run(incoming);
  EXPECT_EQ(r.err, -7);
  EXPECT_EQ(r.state, kPassedIn);
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("o.mdb")));
}

// A standard file marked as a base-price data set is no class the check knows: it is warned
// about twice and passes.
TEST_F(MainteDatTest, AnUnexpectedClassIsWarnedAboutAndPasses) {
  const Result r = run(dataFile("in/b.mdb", "B", {{"基礎_2024", 9}}));
  EXPECT_EQ(r.err, 0);
  EXPECT_EQ(r.state, kPassedIn);
  EXPECT_EQ(boxTexts(),
            QStringList({"確認|予期しない select 文です。[vqmsabn] 38 (maintedat) datshu = 11",
                         "確認|予期しない select 文です。[vqmsabn] 39 (maintedat) datshu = 11"}));
}

TEST_F(MainteDatTest, AnErrorCodePassedInEndsTheCallAfterTheIdentification) {
  const Result r = run(dataFile("in/e.mdb", "B", {{"書出_標準", 1}}), 1, 5);
  EXPECT_EQ(r.err, 5);
  EXPECT_EQ(r.state, kPassedIn);
  EXPECT_TRUE(QDir(work).isEmpty());
}

TEST_F(MainteDatTest, TheTraceNamesTheInstalledVersionFirst) {
  g().strTracePath = path("trace.log");
  g().intTraceNo = 1;
  stdFile = dataFile("data/std3.mdb", "B", {{"基本_標準", 3}});
  run(dataFile("in/two.mdb", "B", {{"書出_標準", 2}}));
  stdFile = dataFile("data/std1.mdb", "B", {{"基本_標準", 2}});
  run(dataFile("in/three.mdb", "B", {{"書出_標準", 3}}));
  const QStringList lines = vqmtest::readLogLines(path("trace.log"));
  const QString all = lines.join('\n');
  EXPECT_TRUE(all.contains(",[MainteDat]　　Ver比較3>2")) << all.toStdString();
  EXPECT_TRUE(all.contains(",[MainteDat]　　ﾊﾞｰｼﾞｮﾝｱｯﾌﾟする為コピー"));
  EXPECT_TRUE(all.contains(",[MainteDat]　　Ver比較2<3"));
  EXPECT_TRUE(all.contains(",[MainteDat]　　A000 = 書出_標準"));
}

}  // namespace
