// The guard before a deletion of data files that the system settings still use.

#include "syssettings/m000sys.h"

#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"

#include "sys_fixture.h"

#include <QFile>

#include <deque>

namespace {

using namespace vqm;

const QString kQuestion = "ｼｽﾃﾑ設定で設定された\r";
const QString kAsk = "\r実行しますか？";
const QString kBase = "  標準基礎単価は全て削除されます。\r";
const QString kUserBase = "  ﾕｰｻﾞｰ基礎単価は全て削除されます。\r";
const QString kRental = "  標準損料単価は全て削除されます。\r";
const QString kUserRental = "  ﾕｰｻﾞｰ損料単価は全て削除されます。\r";
const QString kOther = "  基本設定のﾌｧｲﾙが削除されます。\r";
const QString kAgain =
    "削除を実行するとｼｽﾃﾑが正常に動作しなくなる可能性があります。\r実行しますか？";

class ChkSysTest : public systest::SysTest {
 protected:
  void SetUp() override {
    SysTest::SetUp();
    g().panel.loadSS(32).setMaxCols(1);
  }

  // The registered tables: each row's position and file also in strTblFile.
  void registered(const std::vector<sample::Registration>& rows) {
    for (const sample::Registration& r : rows) {
      if (r.position > 0) g().strTblFile[r.position] = r.file;
    }
    openSysDb(rows);
  }

  // The usual registrations: the standard file and one data set of each kind.
  void everyKind() {
    registered({{"T114", "単価表", touch(path("vq標準.mdb")), "T114", 1},
                {"T110_202404_0000001", "基礎", touch(path("2024年度基礎単価01.mdb")), "", 2},
                {"T110_202304_0000001", "基礎", touch(path("2023年度基礎単価01.mdb")), "", 3},
                {"T120_2024_001", "損料", touch(path("2024年度損料単価01.mdb")), "", 4},
                {"T210_202404_0000001", "ﾕｰｻﾞｰ", touch(path("ﾕｰｻﾞｰ基礎単価01.mdb")), "", 5},
                {"T220_2024_001", "ﾕｰｻﾞｰ", touch(path("ﾕｰｻﾞｰ損料単価01.mdb")), "", 6},
                // A chosen data set's setting row: no position, it goes with its file.
                {"X11000000", "標準基礎単価00000", path("2024年度基礎単価01.mdb"), "", 0}});
  }

  void toDelete(const QStringList& files) {
    ui::Sheet& grid = g().panel.SS(32);
    grid.setMaxRows(files.size() + 1);
    for (int i = 0; i < files.size(); ++i) grid.SetText(1, i + 1, files[i]);
  }

  int check(int before = 0) {
    int result = before;
    m000chksys(result, 0, QString());
    return result;
  }
};

TEST_F(ChkSysTest, FilesTheSettingsDoNotNeedGoWithoutAQuestion) {
  everyKind();
  // One of two base-price files, and files registered nowhere.
  toDelete({path("2023年度基礎単価01.mdb"), touch(path("0012.lzh")), path("gone.mdb"), ""});

  EXPECT_EQ(check(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ChkSysTest, TakingEveryDataSetOfAKindAsksTwice) {
  struct Case {
    std::deque<int> answers;
    bool goesOn;
    size_t boxes;
  };
  for (const Case& c : {Case{{ui::vbYes, ui::vbYes}, true, 2},
                        Case{{ui::vbYes, ui::vbNo}, false, 2}, Case{{ui::vbNo}, false, 1}}) {
    SCOPED_TRACE(c.boxes);
    QFile::remove(sysDb());
    everyKind();
    // Two spellings of the same files.
    toDelete({path("2024年度基礎単価01.mdb"), path("x/../2023年度基礎単価01.mdb")});
    answers = c.answers;
    boxes.clear();

    const int result = check();

    EXPECT_EQ(result == 0, c.goesOn);
    if (!c.goesOn) {
      EXPECT_EQ(result, 1);
    }
    ASSERT_EQ(boxes.size(), c.boxes);
    EXPECT_EQ(boxes[0].text, kQuestion + kBase + kAsk);
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(boxes[0].style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
    if (c.boxes > 1) {
      EXPECT_EQ(boxes[1].text, kAgain);
      EXPECT_EQ(boxes[1].title, "再確認");
      EXPECT_EQ(boxes[1].style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
    }
    int err = 0;
    QString msg;
    dbclose(slotSys, err, false, msg);
  }
}

// A kind with no data set at all is named too, whatever goes: the settings are left without
// one of it all the same.
TEST_F(ChkSysTest, AKindWithNoDataSetIsNamedAndTheLinesKeepTheirOrder) {
  registered({{"T114", "単価表", touch(path("vq標準.mdb")), "T114", 1},
              {"T110_202404_0000001", "基礎", touch(path("2024年度基礎単価01.mdb")), "", 2},
              {"T120_2024_001", "損料", touch(path("2024年度損料単価01.mdb")), "", 4},
              {"T220_2024_001", "ﾕｰｻﾞｰ", touch(path("ﾕｰｻﾞｰ損料単価01.mdb")), "", 6}});
  toDelete({touch(path("0012.lzh"))});
  answers = {ui::vbNo};

  EXPECT_EQ(check(), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kQuestion + kUserBase + kAsk);

  toDelete({path("vq標準.mdb"), path("ﾕｰｻﾞｰ損料単価01.mdb"), path("2024年度基礎単価01.mdb")});
  answers = {ui::vbNo};
  boxes.clear();

  EXPECT_EQ(check(), 1 + 2 + 8 + 16);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kQuestion + kBase + kUserBase + kUserRental + kOther + kAsk);
}

// The settings keep the chosen data sets as rows "X110"/"X210"/"X120"/"X220" + five digits
// with no position; each goes with its file. The default answer No keeps the files.
TEST_F(ChkSysTest, TheChosenDataSetsOfTheSettingsGoWithTheirFiles) {
  const QString base24 = touch(path("VQ/標準/2024年度基礎単価01.mdb"));
  const QString base23 = touch(path("VQ/標準/2023年度基礎単価01.mdb"));
  const QString rental24 = touch(path("VQ/標準/2024年度損料単価01.mdb"));
  const QString rental24b = touch(path("VQ/標準/2024年度損料単価02.mdb"));
  const QString userBase = touch(path("VQ/ﾕｰｻﾞｰ/ﾕｰｻﾞｰ基礎単価01.mdb"));
  const QString userRental = touch(path("VQ/ﾕｰｻﾞｰ/ﾕｰｻﾞｰ損料単価01.mdb"));
  struct Case {
    QStringList files;
    int result;
    QString lines;
  };
  const std::vector<Case> cases = {
      {{base23}, 0, ""},
      {{base24, rental24}, 0, ""},  // 2023's base prices stay; one of two rentals
      {{base24, base23}, 1, kBase},
      {{userBase, userRental}, 2 + 8, kUserBase + kUserRental},
      {{base24, base23, rental24, rental24b, path("VQ/標準/2022年度損料単価01.mdb")},
       1 + 4,
       kBase + kRental},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.join(' ').toStdString());
    QFile::remove(sysDb());
    registered({{"T114", "単価表", touch(path("VQ/標準/vq標準.mdb")), "T114", 1},
                {"X11000001", "標準基礎単価00001", base24, "T110_202404_0000001", 0},
                {"X11000002", "標準基礎単価00002", base24, "T110_202404_0000002", 0},
                {"X11000003", "標準基礎単価00003", base23, "T110_202304_0000001", 0},
                {"X12000001", "標準損料単価00001", rental24, "T120_2024_001", 0},
                {"X12000002", "標準損料単価00002", rental24b, "T120_2024_002", 0},
                {"X21000001", "ﾕｰｻﾞｰ基礎単価00001", userBase, "T210_202404_0000001", 0},
                {"X22000001", "ﾕｰｻﾞｰ損料単価00001", userRental, "T220_2024_001", 0},
                {"\\LINK", "リンク", touch(path("VQ/link.mdb")), "", -1}});
    toDelete(c.files);
    boxes.clear();  // no answer given: the default button answers

    EXPECT_EQ(check(), c.result);
    if (c.lines.isEmpty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, kQuestion + c.lines + kAsk);
    }
    int err = 0;
    QString msg;
    dbclose(slotSys, err, false, msg);
  }
}

TEST_F(ChkSysTest, AnEmptyTableOrACancelledRunAsksNothing) {
  registered({});
  toDelete({touch(path("vq標準.mdb"))});
  EXPECT_EQ(check(7), 0);

  g().intCancel = 1;
  EXPECT_EQ(check(7), 7);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ChkSysTest, AnUnattendedRunKeepsTheFiles) {
  everyKind();
  toDelete({path("vq標準.mdb")});
  g().boxes.setResponder(nullptr);  // no screen: the default button answers

  EXPECT_EQ(check(), 16);
}

}  // namespace
