// The file-grid row helpers: the information columns a written key cell refills, the kinds of
// unit-price file by name, and the sort by a clicked heading.

#include "runcontrol/m000ssinfo.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000lod.h"

#include "ui/grid.h"
#include "ui/sheet.h"

#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace vqm;
using namespace vqmtest;

namespace {

class RowHelpersTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    f = &loadM000F();
    f->blnUnlock = true;
    ProcessState& s = g();
    s.strStdFile = "/data/vq標準.mdb";
    s.strUserFile = "/data/vqﾕｰｻﾞｰ.mdb";
    s.strTblName[1] = "T114";
    s.strTblFile[1] = "/data/vq標準.mdb";
    s.strTblName[2] = "T214";
    s.strTblFile[2] = "/data/vqﾕｰｻﾞｰ.mdb";
    s.strTblName[3] = "T330";
    s.strTblFile[3] = "/data/learn.mdb";
    s.intSsSort.fill(-11);
  }

  ui::Sheet& grid(int ind, int cols, int rows) {
    ui::Sheet& ss = f->hasSS(ind) ? f->SS(ind).sheet() : f->loadSS(ind).sheet();
    ss.setMaxCols(cols);
    ss.setMaxRows(rows);
    return ss;
  }

  static QStringList row(const ui::Sheet& ss, int r) {
    QStringList out;
    for (int col = 1; col <= ss.MaxCols(); ++col) out << ss.GetText(col, r);
    return out;
  }

  // An empty file of that name in the test's folder; its path.
  QString file(const QString& name) {
    const QString p = path(name);
    QFile out(p);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    return p;
  }

  // The window of the operation shown on its details page, where the user types into a grid.
  void showDetails(int lab0) {
    openSysDb("Maintenance");
    f->Lab0 = lab0;
    m000lod();
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QTest::mouseClick(&f->VSEBtn(2), Qt::LeftButton);
  }

  // The user's typing into a cell of the window's grid, finished with Enter.
  void type(int ind, int col, int row, const QString& text) {
    ui::Grid& view = f->SS(ind);
    const QModelIndex cell = view.model()->index(row - 1, col - 1);
    view.setFocus();
    view.setCurrentIndex(cell);
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(text);  // as an input method commits Japanese text
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits the edit after the key
  }

  M000F* f = nullptr;
};

TEST_F(RowHelpersTest, WritingTheLastRowAddsAnEmptyRowAnyOtherRowDoesNot) {
  ui::Sheet& ss = grid(4, 2, 3);
  ss.setRowHeightTwips(1, 600);
  M000SsInfo(4, 1, 2);
  EXPECT_EQ(ss.MaxRows(), 3);
  M000SsInfo(4, 1, 3);
  EXPECT_EQ(ss.MaxRows(), 4);
  // The new row is as high as the others.
  EXPECT_EQ(ss.rowHeightTwips(4), 600);
}

TEST_F(RowHelpersTest, ADifferentialRowShowsTheInstalledTablesItsTableUpdates) {
  ui::Sheet& ss = grid(0, 7, 4);
  ss.SetText(1, 1, "/mente/0013.lzh");
  ss.SetText(2, 1, "t114");
  M000SsInfo(0, 2, 1);
  EXPECT_EQ(row(ss, 1), QStringList({"/mente/0013.lzh", "t114", "", "/data/vq標準.mdb", "T114",
                                     "/data/vqﾕｰｻﾞｰ.mdb", "T214"}));

  // A learning table has no user side; a cleared ID clears the row's information.
  ss.SetText(2, 2, "T330");
  M000SsInfo(0, 2, 2);
  EXPECT_EQ(row(ss, 2), QStringList({"", "T330", "", "/data/learn.mdb", "T330", "", ""}));
  ss.SetText(2, 2, "");
  M000SsInfo(0, 2, 2);
  EXPECT_EQ(row(ss, 2), QStringList({"", "", "", "", "", "", ""}));

  // Other columns refill nothing.
  ss.SetText(2, 3, "T114");
  M000SsInfo(0, 1, 3);
  EXPECT_EQ(ss.GetText(4, 3), "");
}

TEST_F(RowHelpersTest, ATableTypedOverARowTakesNothingOfTheOldTablesTarget) {
  ASSERT_NO_FATAL_FAILURE(showDetails(0));
  ui::Sheet& ss = grid(0, 7, 2);
  ss.SetText(1, 1, "/mente/0013.lzh");
  type(0, 2, 1, "T114");
  ASSERT_EQ(row(ss, 1), QStringList({"/mente/0013.lzh", "T114", "→", "/data/vq標準.mdb", "T114",
                                     "/data/vqﾕｰｻﾞｰ.mdb", "T214"}));
  // A price-table id with no chosen data set, and a table nobody registered: the row names no
  // installed table, so that a run cannot write the old one.
  for (const QString& id : {QStringLiteral("T120_2024_001"), QStringLiteral("T999")}) {
    type(0, 2, 1, "T114");
    type(0, 2, 1, id);
    EXPECT_EQ(row(ss, 1), QStringList({"/mente/0013.lzh", id, "→", "", "", "", ""}))
        << id.toStdString();
  }
}

TEST_F(RowHelpersTest, UnitPriceDataSetRowsGoToTheirOwnRoutines) {
  ui::Sheet& ss = grid(0, 7, 3);
  ss.SetText(2, 1, "T110_202404_0000001");
  M000SsInfo(0, 2, 1);
  ss.SetText(2, 2, "t120_2024_001");
  M000SsInfo(0, 2, 2);
  // No base-price or rental set is chosen: each row names no installed file.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(row(ss, 1), QStringList({"", "T110_202404_0000001", "", "", "", "", ""}));
  EXPECT_EQ(row(ss, 2), QStringList({"", "T120_2024_001", "", "", "", "", ""}));
}

TEST_F(RowHelpersTest, AStandardRevisionRowShowsTheInstalledDataFiles) {
  ui::Sheet& ss = grid(1, 4, 2);
  ss.SetText(1, 1, "/cd/vq標準.LZH");
  M000SsInfo(1, 1, 1);
  EXPECT_EQ(row(ss, 1),
            QStringList({"/cd/vq標準.LZH", "", "/data/vq標準.mdb", "/data/vqﾕｰｻﾞｰ.mdb"}));
}

TEST_F(RowHelpersTest, AUnitPriceRevisionRowShowsWhereItsFileGoes) {
  ProcessState& s = g();
  s.strSetFileName[0] = QStringList{"2024年度基礎単価a.mdb"};
  s.strSetFilePath[0] = QStringList{"/data/2024年度基礎単価A.mdb"};
  s.strSetFileName[1] = QStringList{"2024年度損料単価.mdb"};
  s.strSetFilePath[1] = QStringList{"/data/2024年度損料単価.mdb"};
  s.lngSetCount = {1, 1, 0, 0};
  ui::Sheet& ss = grid(2, 6, 5);
  ss.SetText(1, 1, "  " + file("2024年度基礎単価A.LZH") + " ");
  ss.SetText(1, 2, file("2024年度損料単価.mdb"));
  ss.SetText(1, 3, file("基礎単価.mdb"));
  ss.SetText(1, 4, file("notes.txt"));
  for (int r = 1; r <= 4; ++r) M000SsInfo(2, 1, r);
  EXPECT_EQ(ss.GetText(4, 1), "/data/2024年度基礎単価A.mdb");
  EXPECT_EQ(ss.GetText(4, 2), "/data/2024年度損料単価.mdb");
  EXPECT_EQ(QStringList({ss.GetText(4, 3), ss.GetText(5, 3)}),
            QStringList({"/data/vq標準.mdb", "/data/vqﾕｰｻﾞｰ.mdb"}));
  EXPECT_EQ(row(ss, 4), QStringList({path("notes.txt"), "", "", "", "", ""}));
  // A file that is no unit-price file looks nothing up: the row keeps its targets, and the
  // run passes the row over.
  ss.SetText(1, 4, path("基礎単価.mdb"));
  M000SsInfo(2, 1, 4);
  ss.SetText(1, 4, path("notes.txt"));
  M000SsInfo(2, 1, 4);
  EXPECT_EQ(row(ss, 4),
            QStringList({path("notes.txt"), "", "", "/data/vq標準.mdb", "/data/vqﾕｰｻﾞｰ.mdb", ""}));

  // Its table column: the user side of the registered table.
  ss.SetText(2, 3, "t114");
  M000SsInfo(2, 2, 3);
  EXPECT_EQ(QStringList({ss.GetText(5, 3), ss.GetText(6, 3)}),
            QStringList({"/data/vqﾕｰｻﾞｰ.mdb", "T214"}));
}

// A file typed over a row fills anew what its kind looks up and keeps the rest: the user
// files go to both installed files, which no lookup of theirs gives again.
TEST_F(RowHelpersTest, AFileTypedOverAUnitPriceRowKeepsWhatItsKindDoesNotLookUp) {
  ProcessState& s = g();
  s.strSetFileName[0] = QStringList{"2024年度基礎単価a.mdb"};
  s.strSetFilePath[0] = QStringList{"/data/2024年度基礎単価A.mdb"};
  s.lngSetCount = {1, 0, 0, 0};
  ASSERT_NO_FATAL_FAILURE(showDetails(2));
  ui::Sheet& ss = grid(2, 6, 2);
  struct Case {
    QString name;  // "" for a file that does not exist
    QString standard;
    QString user;
  };
  const QString oldStd = "/old/vq標準.mdb";
  const QString oldUser = "/old/vqﾕｰｻﾞｰ.mdb";
  const std::vector<Case> cases = {
      {"ﾕｰｻﾞｰ基礎単価01.mdb", oldStd, oldUser},
      {"ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb", oldStd, oldUser},
      {"ﾕｰｻﾞｰ単価表01.mdb", oldStd, oldUser},
      {"", oldStd, oldUser},
      {"基礎単価01.mdb", "/data/vq標準.mdb", "/data/vqﾕｰｻﾞｰ.mdb"},
      {"単価表01.mdb", "/data/vq標準.mdb", "/data/vqﾕｰｻﾞｰ.mdb"},
      {"2024年度基礎単価A.mdb", "/data/2024年度基礎単価A.mdb", oldUser},
      {"2025年度基礎単価.mdb", "", oldUser},  // no data set of that name is chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    ss.SetText(4, 1, oldStd);
    ss.SetText(5, 1, oldUser);
    type(2, 1, 1, c.name.isEmpty() ? path("typo.mdb") : file(c.name));
    EXPECT_EQ(QStringList({ss.GetText(4, 1), ss.GetText(5, 1)}), QStringList({c.standard, c.user}));
  }
}

TEST_F(RowHelpersTest, UnitPriceFileKindsByTheNameOnDisk) {
  struct Case {
    QString name;  // created in the test's folder
    QString asked;
    int kind;
  };
  const std::vector<Case> cases = {
      {"2024年度基礎単価.mdb", "2024年度基礎単価.mdb", kYearlyBasePrices},
      {"2023年度基礎単価X.LZH", "2023年度基礎単価x.lzh", kYearlyBasePrices},
      {"2024年度損料単価.lzh", "2024年度損料単価.lzh", kYearlyRentalPrices},
      {"基礎単価01.MDB", "基礎単価01.MDB", kBasePrices},
      {"単価表.mdb", "単価表.mdb", kPriceTable},
      {"ﾕｰｻﾞｰ基礎単価.mdb", "ﾕｰｻﾞｰ基礎単価.mdb", kUserBasePrices},
      {"ﾕｰｻﾞｰ単価表1.mdb", "ﾕｰｻﾞｰ単価表1.mdb", kUserPriceTable},
      {"ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ.mdb", "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ.mdb", kUserPricePattern},
      {"単価表.txt", "単価表.txt", kNoUnitPriceFile},
      {"24年度基礎単価.mdb", "24年度基礎単価.mdb", kNoUnitPriceFile},
  };
  for (const Case& c : cases) {
    file(c.name);
    EXPECT_EQ(m000sschk(true, 0, path(c.asked)), c.kind) << c.name.toStdString();
  }
  EXPECT_EQ(m000sschk(true, 0, ""), kNoName);
  const QString gone = file("2022年度基礎単価.mdb");
  QFile::remove(gone);
  EXPECT_EQ(m000sschk(true, 0, gone), kNoSuchFile);
  EXPECT_EQ(m000sschk(true, 0, appPath()), kNoSuchFile);  // a folder is no file

  // Without a name of its own it reads column 1 of the unit-price revision grid.
  ui::Sheet& ss = grid(2, 6, 3);
  ss.SetText(1, 2, path("単価表.mdb"));
  EXPECT_EQ(m000sschk(false, 2, "ignored"), kPriceTable);
  EXPECT_EQ(m000sschk(false, 1, path("単価表.mdb")), kNoName);
}

TEST_F(RowHelpersTest, HeadingClicksSortAscendingThenToggleAndTheLastRowStaysLast) {
  ui::Sheet& ss = grid(0, 2, 4);
  const QStringList c1 = {"b", "a", "b"};
  const QStringList c2 = {"2", "9", "1"};
  for (int r = 1; r <= 3; ++r) {
    ss.SetText(1, r, c1[r - 1]);
    ss.SetText(2, r, c2[r - 1]);
  }
  const auto rows = [&ss] {
    QStringList out;
    for (int r = 1; r <= ss.MaxRows(); ++r) out << ss.GetText(1, r) + ss.GetText(2, r);
    return out;
  };
  // The first click on the row headings after start: columns 1 and 2, ascending.
  M000SsSort(0, 0);
  EXPECT_EQ(rows(), QStringList({"a9", "b1", "b2", ""}));
  EXPECT_EQ(g().intSsSort[0], 0);
  M000SsSort(0, 0);
  EXPECT_EQ(rows(), QStringList({"b2", "b1", "a9", ""}));
  M000SsSort(0, 2);
  EXPECT_EQ(rows(), QStringList({"b1", "b2", "a9", ""}));
  EXPECT_EQ(g().intSsSort[0], 20);
  M000SsSort(0, 2);
  M000SsSort(0, 2);
  EXPECT_EQ(g().intSsSort[0], 20);
  EXPECT_EQ(rows(), QStringList({"b1", "b2", "a9", ""}));
}

}  // namespace
