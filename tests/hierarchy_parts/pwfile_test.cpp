// The labour-rate text files: deleting a table's files and having the component make them.

#include "hierarchy_parts/pwfile.h"

#include "common/sibling.h"
#include "common/state.h"

#include "support/vqm_test.h"

#include "os/files.h"

#include <QDir>

using namespace vqm;
using namespace vqmtest;

namespace {

// Points the global PD path and OEM name at the test's application folder and creates the Vq標準
// folder below it, where PWFileDel and PWFileMake look for the table's files.
class PwFileTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    g().strPDPath = appPath() + "/pd/";
    g().strOEMName = "VQ";
    folder_ = appPath() + "/pd/VQ/Vq標準/";
    ASSERT_TRUE(QDir().mkpath(folder_));
    // The component is replaced by a recorder. It notes the method name, keeps the input texts,
    // sets the error to raise and returns answer. A test sets answer and raise before calling
    // PWFileMake to choose success or failure.
    setComponentCall([this](const QString& method, const ComponentTexts& in, ComponentTexts&,
                            ComponentError& error) {
      calls << method;
      given = in;
      error = raise;
      return answer;
    });
  }

  void files(const QStringList& names) {
    // Each file holds just "x"; a failed write ends the helper with a fatal failure.
    for (const QString& name : names) ASSERT_TRUE(os::writeFileAtomic(folder_ + name, "x").ok());
  }
  // Files only, sorted by name, so the expected list has a fixed order.
  QStringList remaining() const { return QDir(folder_).entryList(QDir::Files, QDir::Name); }

  QString folder_;
  QStringList calls;
  ComponentTexts given;
  bool answer = true;
  ComponentError raise;
};

TEST_F(PwFileTest, DeletesEveryFileWhoseNameHoldsTheTable) {
  // Matching ignores case and finds the table anywhere in the name. T116.txt, t116.dat and
  // t1160.txt all contain "t116" and go, while t156.txt and x116.txt stay.
  files({"T116.txt", "t116.dat", "t1160.txt", "t156.txt", "x116.txt"});
  PWFileDel("t116");
  EXPECT_EQ(remaining(), (QStringList{"t156.txt", "x116.txt"}));
  QDir(folder_).removeRecursively();
  // With the folder gone the call must neither fail nor create the folder again.
  PWFileDel("t116");  // no folder: nothing
  EXPECT_FALSE(QDir(folder_).exists());
}

// The data files of table slots 1 to 3 go to the component under three keys, the fourth key is
// empty, and the detail letter for T116 is "D".
TEST_F(PwFileTest, AsksTheComponentForTheTablesFilesWithTheDataFilesThatHoldThem) {
  g().ProCode = 123;
  g().ProKubu = 15;
  g().strTblName[1] = "T154";
  g().strTblFile[1] = "/d/vq標準.mdb";
  g().strTblName[2] = "T254";
  g().strTblFile[2] = "/d/vqﾕｰｻﾞｰ.mdb";
  g().strTblName[3] = "T330";
  g().strTblFile[3] = "/d/vq学習.mdb";
  qint32 err = 5;
  int show = -1;
  QString msg = "m";
  PWFileMake("T116", err, show, msg);
  EXPECT_EQ(calls, QStringList{"Show_Kihon"});
  EXPECT_EQ(given, (ComponentTexts{{"モード", "Vq標準テキスト作成_読込"},
                                   {"ProCode", "123"},
                                   {"ProKubu", "15"},
                                   {"標準mdb", "/d/vq標準.mdb"},
                                   {"ﾕｰｻﾞｰmdb", "/d/vqﾕｰｻﾞｰ.mdb"},
                                   {"学習mdb", "/d/vq学習.mdb"},
                                   {"その他mdb", ""},
                                   {"明細区分", "D"}}));
  // On success err goes from 5 to 0, while show and msg are left as they were.
  EXPECT_EQ(err, 0);
  EXPECT_EQ(show, -1);
  EXPECT_EQ(msg, "m");
}

TEST_F(PwFileTest, MakesNothingWhereFilesExistOrForOtherTables) {
  struct Case {
    QString table;
    QStringList existing;
    bool folder;
    qint32 errAfter;
    QString detail;  // "" no call
  };
  // t156, T154 and t124 each call the component with their own detail letter. T116.TXT in upper
  // case still counts as the table's file, so no call is made and err keeps its 5. t126 makes no
  // call but err becomes 0. A missing folder leaves err at 5.
  const std::vector<Case> cases = {
      {"t156", {}, true, 0, "B"},          {"T154", {}, true, 0, "J"}, {"t124", {}, true, 0, "H"},
      {"t116", {"T116.TXT"}, true, 5, ""},  // its files exist: the code is not touched
      {"t126", {}, true, 0, ""},            // not one of the four
      {"t116", {}, false, 5, ""},           // no folder
  };
  for (const Case& c : cases) {
    QDir(folder_).removeRecursively();
    if (c.folder) QDir().mkpath(folder_);
    files(c.existing);
    calls.clear();
    given.clear();
    qint32 err = 5;
    int show = -1;
    QString msg;
    PWFileMake(c.table, err, show, msg);
    EXPECT_EQ(err, c.errAfter) << c.table.toStdString();
    EXPECT_EQ(calls.size(), c.detail.isEmpty() ? 0 : 1) << c.table.toStdString();
    if (!c.detail.isEmpty()) {
      // The detail letter is read from the last pair, so it relies on 明細区分 being given last.
      EXPECT_EQ(given.back().second, c.detail);
    }
  }
}

TEST_F(PwFileTest, AFailingComponentLeavesItsCodeAndText) {
  struct Case {
    bool answer;
    ComponentError raised;
    qint32 err;
    int show;
    QString msg;
  };
  // Every failure sets kPwFileFailed and show 0. A raised error fails the call even when the
  // component answers true, and its text becomes msg. A false answer with no error text gives a
  // message naming the table.
  const std::vector<Case> cases = {
      {true, {13, "型が一致しません。"}, kPwFileFailed, 0, "型が一致しません。"},
      {false,
       {kComponentUnavailable, "部品プログラムが設定されていません。"},
       kPwFileFailed,
       0,
       "部品プログラムが設定されていません。"},
      {false, {}, kPwFileFailed, 0, "PW関連ファイル(t116)を作成できませんでした。"},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    raise = c.raised;
    qint32 err = 5;
    int show = -1;
    QString msg = "before";
    PWFileMake("t116", err, show, msg);
    EXPECT_EQ(err, c.err) << c.msg.toStdString();
    EXPECT_EQ(show, c.show) << c.msg.toStdString();
    EXPECT_EQ(msg, c.msg);
  }
}

}  // namespace
