// The main window: placement and minimum size, the refused close box, unloading with and
// without the lock row, the events of options, grids and buttons.

#include "runcontrol/m000f.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000lod.h"
#include "runcontrol/m000mnu.h"
#include "runcontrol/m000opt.h"
#include "sample/databases.h"
#include "screens/p900f.h"
#include "screens/p901f.h"
#include "support/sysdb_fixture.h"

#include "text/error.h"
#include "ui/grid.h"

#include "window_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTest>

using namespace vqm;
using namespace vqmtest;

namespace {

// load() sets blnUnlock true, so unloadM000F alone leaves the lock row held, as UnloadTest shows.
class M000FTest : public WindowTest {
 protected:
  M000F& load() {
    M000F& f = loadM000F();
    f.blnUnlock = true;
    return f;
  }

  // Shown, active and in front, as the user has it.
  void showActive(M000F& f) {
    f.show();
    QApplication::setActiveWindow(&f);
    // Stops the test if the window never becomes active, since the clicks that follow need it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  }

  // A grid of one column holding the texts, with the empty last row of the file grids.
  static void fill(ui::Sheet& grid, const QStringList& texts, int cols = 1) {
    grid.setMaxCols(cols);
    // One row more than the texts leaves the empty last row.
    grid.setMaxRows(static_cast<int>(texts.size()) + 1);
    // Row 0 is the heading row, and each column's heading is "h" plus its number.
    for (int col = 1; col <= cols; ++col) grid.SetText(col, 0, QString("h%1").arg(col));
    for (int row = 1; row <= texts.size(); ++row) grid.SetText(1, row, texts[row - 1]);
  }

  static QStringList column(const ui::Sheet& grid) {
    QStringList out;
    for (int row = 1; row <= grid.MaxRows(); ++row) out << grid.GetText(1, row);
    return out;
  }

  static QPoint cell(const ui::Grid& grid, int col, int row) {
    // Sheet rows and columns count from 1 and the model's from 0, hence the shift by one.
    return grid.visualRect(grid.model()->index(row - 1, col - 1)).center();
  }
};

// loadedM000F throws runtime error 91 when no window is loaded, without loading one. After load()
// it returns that same window.
TEST_F(M000FTest, AskingForTheWindowNeverLoadsOne) {
  try {
    loadedM000F();
    ADD_FAILURE() << "no error";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), 91);
  }
  EXPECT_EQ(mainWindow(), nullptr);
  M000F& f = load();
  EXPECT_EQ(&loadedM000F(), &f);
}

TEST_F(M000FTest, TheControlsAreBoundToThePanelModel) {
  M000F& f = load();
  PanelModel& panel = g().panel;
  // What the user or the window's code puts into a control is the model's at once ...
  f.ImText0(0).setText("/backup");
  f.Check9(1).setChecked(true);
  f.Option(33).setChecked(true);
  f.ImNumber10(1).setValue(2);
  f.ImNumber(1).setValue(7);
  f.Option4(321).setChecked(true);
  f.Combo(20).setCurrentIndex(1);
  EXPECT_EQ(panel.ImText0(0).text(), "/backup");
  EXPECT_TRUE(panel.Check9(1).isChecked());
  EXPECT_EQ(panel.optindex(), 33);
  EXPECT_EQ(panel.ImNumber10(1).value(), 2);
  EXPECT_EQ(panel.ImNumber(1).value(), 7);
  EXPECT_TRUE(panel.Option4(321).isChecked());
  EXPECT_EQ(panel.Combo(20).currentText(), "ﾕｰｻﾞｰ単価ﾃﾞｰﾀ");
  EXPECT_EQ(panel.Label(3).Caption(), "ﾊﾞｯｸｱｯﾌﾟの世代数：");
  // ... and what a routine sets in the model the control shows.
  panel.ImText2(31).setText("/work");
  panel.Check3(31).setChecked(true);
  panel.Label(1).setCaption("0014");
  panel.Label(10).setCaption("差分更新");
  panel.ImNumber(0).setValue(12);
  panel.Option4(320).setChecked(true);
  panel.Combo(20).setCurrentIndex(0);
  panel.SS(0).setMaxCols(1);
  panel.SS(0).setMaxRows(1);
  panel.SS(0).SetText(1, 1, "vq標準.mdb");
  EXPECT_EQ(f.ImText2(31).text(), "/work");
  EXPECT_TRUE(f.Check3(31).isChecked());
  EXPECT_FALSE(f.ImText3(31).isEnabled());  // the box's own click handler ran
  EXPECT_EQ(f.Label(1).Caption(), "0014");
  EXPECT_EQ(f.Label(10).Caption(), "差分更新");
  EXPECT_EQ(f.ImNumber(0).value(), 12);
  EXPECT_TRUE(f.Option4(320).isChecked());
  EXPECT_FALSE(f.Option4(321).isChecked());
  EXPECT_EQ(f.Combo(20).currentIndex(), 0);
  EXPECT_EQ(f.SS(0).model()->index(0, 0).data().toString(), "vq標準.mdb");
  // Lab0 is the panel's; runOperation gives 33, the option checked above.
  f.Lab0 = 5;
  EXPECT_EQ(panel.Lab0, 5);
  EXPECT_EQ(runOperation(panel), 33);
}

TEST_F(M000FTest, ACheckBoxKeepsItsOwnEnabledWhileTheWindowIsDisabled) {
  M000F& f = load();
  // Checking Check5(1) enables Check7(1). The window's own disabling leaves that flag alone, and
  // only unchecking Check5 clears it.
  f.Check5(1).setChecked(true);
  f.setEnabled(false);  // as while a run is under way
  EXPECT_TRUE(g().panel.Check7(1).isEnabled());
  f.setEnabled(true);
  f.Check5(1).setChecked(false);
  EXPECT_FALSE(g().panel.Check7(1).isEnabled());
}

TEST_F(M000FTest, LoadRestoresPlacementAndShowsVersionAndClearsMainteEnd) {
  SaveSetting(regApp(), "Mainte", "Mainte.End", "2");
  // At 15 twips per pixel, 9000 by 7500 twips restore as 600 by 500 pixels.
  SaveSetting(regApp(), "Mainte.M000", "Form.Width", "9000");
  SaveSetting(regApp(), "Mainte.M000", "Form.Height", "7500");
  // Version parts lose their leading zeros, so "1.02.30" shows as "1.2.30".
  QCoreApplication::setApplicationVersion("1.02.30");
  M000F& f = load();
  QCoreApplication::setApplicationVersion(QString());

  EXPECT_EQ(f.windowTitle(), "ﾒﾝﾃﾅﾝｽ");
  EXPECT_EQ(f.width(), 600);
  EXPECT_EQ(f.height(), 500);
  EXPECT_EQ(f.VSEP().Caption(), "Ver.\r 1.2.30");
  EXPECT_EQ(g().strMainte[51], "");
  EXPECT_EQ(GetSetting(regApp(), "Mainte", "Mainte.End"), "");
  // The title bar has no close button.
  EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
}

// The project's version as the build sets it.
TEST_F(M000FTest, WithoutAVersionOfTheApplicationTheBuildsIsShown) {
  M000F& f = load();
  EXPECT_EQ(f.VSEP().Caption(), QStringLiteral("Ver.\r " VQM_PROJECT_VERSION));
}

TEST_F(M000FTest, ANormalWindowKeepsItsMinimumSizeAMaximisedOneIsLeftAlone) {
  M000F& f = load();
  f.show();
  // 7000/15 by 5000/15 pixels is under the minimum. Height becomes 6000/15 = 400, and width
  // becomes 534 because 8000/15 = 533.33 is rounded up.
  f.resize(7000 / 15, 5000 / 15);
  EXPECT_EQ(f.height(), 6000 / 15);
  EXPECT_EQ(f.width(), 534);  // 8000 twips in whole pixels

  // The resize handler of a maximised window changes nothing.
  f.hide();
  f.resize(7000 / 15, 5000 / 15);
  // Hidden, the window takes the maximised state without a real resize. The event is then sent by
  // hand to drive the resize handler.
  f.setWindowState(Qt::WindowMaximized);
  QResizeEvent event(f.size(), QSize(800, 600));
  QCoreApplication::sendEvent(&f, &event);
  EXPECT_EQ(f.size(), QSize(7000 / 15, 5000 / 15));
}

TEST_F(M000FTest, TheCloseBoxNeverClosesTheWindowUnloadingByCodeDoes) {
  M000F& f = load();
  f.show();
  // close() returns false, so the window stays visible and loaded.
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(mainWindow(), &f);

  QPointer<M000F> window(&f);
  // Unloading hides the window and clears mainWindow() at once; the object itself goes only when
  // the posted deferred deletes are processed.
  unloadM000F();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(mainWindow(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

class UnloadTest : public M000FTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnloadTest, SavesPlacementClosesDatabasesAndReleasesTheLockOnlyWhenAsked) {
  const bool keep = GetParam();
  openSysDb("Maintenance");
  M000F& f = load();
  // blnUnlock true keeps the lock row held after the unload; false releases it.
  f.blnUnlock = keep;
  f.resize(700, 480);
  unloadM000F();

  EXPECT_EQ(lockHolder(), keep ? "Maintenance" : "");
  EXPECT_TRUE(g().workspace->isClosed());
  // The size is saved in twips: 700 pixels wide gives 10500.
  EXPECT_EQ(GetSetting(regApp(), "Mainte.M000", "Form.Width"), QString::number(700 * 15));
  EXPECT_EQ(GetSetting(regApp(), "Mainte.M000", "Form.Height"), QString::number(480 * 15));
}

INSTANTIATE_TEST_SUITE_P(BlnUnlock, UnloadTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "True" : "False");
});

TEST_F(M000FTest, OptionsSwitchPanelsOnlyWhenTheUserClicksThem) {
  M000F& f = load();
  f.Lab0 = 3;
  m000lod();
  // Checking by code fires no panel switch; m000opt(3) is called by hand to show the first panel.
  f.Option(30).setChecked(true);
  m000opt(3);
  ASSERT_EQ(f.Label(10).Caption(), "その他\rﾊﾞｯｸｱｯﾌﾟ");
  ASSERT_EQ(f.VSIT(1).currentIndex(), 0);

  f.Option(31).setChecked(true);
  EXPECT_EQ(f.Label(10).Caption(), "その他\rﾊﾞｯｸｱｯﾌﾟ");
  EXPECT_EQ(f.VSIT(1).currentIndex(), 0);

  showActive(f);
  // Only a real mouse click switches the caption and the details page.
  QTest::mouseClick(&f.Option(32), Qt::LeftButton);
  EXPECT_EQ(f.Label(10).Caption(), "その他\rﾌｧｲﾙ削除");
  EXPECT_EQ(f.VSIT(1).currentIndex(), 2);
  // The grids lie on the details page, which is not shown.
  EXPECT_FALSE(f.SS(32).isHidden());
  EXPECT_TRUE(f.SS(30).isHidden());
}

TEST_F(M000FTest, RestoreAndCopyBoxesEnableTheirFields) {
  M000F& f = load();
  // Checking Check3(31) disables its text field and browse button, and unchecking enables them
  // again.
  f.Check3(31).setChecked(true);
  EXPECT_FALSE(f.ImText3(31).isEnabled());
  EXPECT_FALSE(f.VSEBtn0(313).isEnabled());
  f.Check3(31).setChecked(false);
  EXPECT_TRUE(f.ImText3(31).isEnabled());
  EXPECT_TRUE(f.VSEBtn0(313).isEnabled());

  // After Check5(1) is turned on and off again, all four fields that depend on it are disabled.
  f.Check5(1).setChecked(true);
  f.Check5(1).setChecked(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{&f.ImText6(1), &f.VSEBtn0(16), &f.Check7(1), &f.Check8(1)}) {
    EXPECT_FALSE(w->isEnabled());
  }
}

TEST_F(M000FTest, HeaderClicksSortTheGridDataClicksDoNot) {
  M000F& f = load();
  ui::Grid& grid = f.SS(0);
  ui::Sheet& sheet = g().panel.SS(0);
  fill(sheet, {"b", "c", "a"});
  // -11 marks the sort code as unset, so each value read later comes from a click.
  g().intSsSort.fill(-11);
  showActive(f);
  QHeaderView* header = grid.horizontalHeader();
  // A point 5 pixels into the first section and halfway down the header.
  const QPoint heading(header->sectionViewportPosition(0) + 5, header->height() / 2);

  // The first heading click sorts ascending and records 10; the second sorts descending and
  // records 11.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
  EXPECT_EQ(column(sheet), QStringList({"a", "b", "c", ""}));
  EXPECT_EQ(g().intSsSort[0], 10);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
  EXPECT_EQ(column(sheet), QStringList({"c", "b", "a", ""}));
  EXPECT_EQ(g().intSsSort[0], 11);

  // A click on a data cell leaves both the order and the code as they were.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(grid, 1, 2));
  EXPECT_EQ(column(sheet), QStringList({"c", "b", "a", ""}));

  // The corner heads column 0: by columns 1 and 2, ascending.
  auto* corner = grid.findChild<QAbstractButton*>();
  ASSERT_NE(corner, nullptr);
  QTest::mouseClick(corner, Qt::LeftButton);
  EXPECT_EQ(column(sheet), QStringList({"a", "b", "c", ""}));
  EXPECT_EQ(g().intSsSort[0], 0);
}

TEST_F(M000FTest, CtrlClickSelectsRowsAndAPlainClickEndsTheSelection) {
  M000F& f = load();
  ui::Grid& grid = f.SS(0);
  ui::Sheet& sheet = g().panel.SS(0);
  fill(sheet, {"a", "b", "c", "d"});
  showActive(f);

  // Ctrl with a click switches the sheet to multiple-row selection, selects row 2 and focuses the
  // grid.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, cell(grid, 1, 2));
  EXPECT_EQ(sheet.operationMode(), ui::OperationMulti);
  EXPECT_TRUE(sheet.isRowSelected(2));
  EXPECT_EQ(QApplication::focusWidget(), &grid);

  // Already selecting rows: the window adds nothing of its own.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, cell(grid, 1, 4));
  EXPECT_EQ(sheet.operationMode(), ui::OperationMulti);
  EXPECT_TRUE(sheet.isRowSelected(2));

  // A plain click returns the sheet to normal mode with no row selected; nextSelectedRow gives -1.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(grid, 1, 3));
  EXPECT_EQ(sheet.operationMode(), ui::OperationNormal);
  EXPECT_EQ(sheet.nextSelectedRow(0), -1);
}

TEST_F(M000FTest, AnEditedCellClearsHyojynUserOnceAndKeepsAnEmptyLastRow) {
  M000F& f = load();
  ui::Grid& grid = f.SS(0);
  ui::Sheet& sheet = g().panel.SS(0);
  fill(sheet, {"a"});
  g().strMainte[13] = "1";
  SaveSetting(regApp(), "Mainte", "Hyojyn.User", "1");
  showActive(f);

  // The user types into the last row: an edit of the user's, committed with Enter.
  sheet.setMaxRows(1);
  grid.setFocus();
  sheet.setActiveCell(1, 1);
  QTest::keyClick(&grid, Qt::Key_X);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The editor hands its text over through the event queue.
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet.GetText(1, 1), "x");
  EXPECT_EQ(sheet.MaxRows(), 2);
  EXPECT_EQ(g().strMainte[13], "");
  EXPECT_EQ(GetSetting(regApp(), "Mainte", "Hyojyn.User"), "");

  // Once cleared, later changes leave the stored value alone.
  SaveSetting(regApp(), "Mainte", "Hyojyn.User", "other");
  // SS_Change is called directly to show that a second change leaves the registry value alone.
  f.SS_Change(0, 1, 1);
  EXPECT_EQ(GetSetting(regApp(), "Mainte", "Hyojyn.User"), "other");

  // A text set by code is no edit.
  sheet.SetText(1, 2, "y");
  EXPECT_EQ(sheet.MaxRows(), 2);
}

TEST_F(M000FTest, ButtonsActOnTheirMouseUpAndOnTheKeyboard) {
  VseButton button("b");
  button.resize(80, 30);
  std::vector<std::vector<int>> ups;
  int downs = 0;
  button.onMouseUp = [&](int b, int s, int x, int y) { ups.push_back({b, s, x, y}); };
  button.onMouseDown = [&](int, int, int, int) { ++downs; };

  // A mouse release reports button, shift state and position. Return and Space report zeros, and
  // Shift+Return reports nothing, so four events give three releases.
  QTest::mouseClick(&button, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::keyClick(&button, Qt::Key_Return);
  QTest::keyClick(&button, Qt::Key_Space);
  QTest::keyClick(&button, Qt::Key_Return, Qt::ShiftModifier);
  ASSERT_EQ(ups.size(), 3u);
  EXPECT_EQ(ups[0], std::vector<int>({2, 1, 5, 6}));
  EXPECT_EQ(ups[1], std::vector<int>({0, 0, 0, 0}));
  EXPECT_EQ(ups[2], std::vector<int>({0, 0, 0, 0}));
  EXPECT_EQ(downs, 2);  // the right button's press and Space

  struct Case {
    int button, x, y;
    bool click;
  };
  // Button 1 counts from 0 to the width and height inclusive, so 80 by 30 is on an 80 by 30
  // button. Button 0 always counts. Positions at 81 or -1 fall outside, and buttons 2 and 4 never
  // count.
  for (const Case& c :
       {Case{1, 0, 0, true}, Case{1, 80, 30, true}, Case{0, 0, 0, true}, Case{1, 81, 10, false},
        Case{1, 10, -1, false}, Case{2, 10, 10, false}, Case{4, 10, 10, false}}) {
    EXPECT_EQ(releasedOnButton(c.button, c.x, c.y, button), c.click)
        << c.button << " " << c.x << " " << c.y;
  }
}

TEST_F(M000FTest, TheLogPageItsPrintAndItsPreviewShowEveryColumnWithTheRecordsTexts) {
  createLog();
  // One log row with ten fields fills each of the log grid's ten columns.
  sample::addRowsTo(path("Vqm.Mdb"), vqmtest::testPassword("S"), "T000",
                    {{4, 1, 30, 0, "2024/06/20 23:59:59", "vq標準.mdb", "T100", "K1", "差分更新",
                      "正常に終了しました。"}});
  openSysDb("Maintenance");
  M000F& f = load();
  m000lod();
  showActive(f);
  QTest::mouseClick(&f.VSEBtn(3), Qt::LeftButton);
  ASSERT_EQ(f.VSIT(0).currentIndex(), 2);

  const QAbstractItemModel& shown = *f.SS(99).model();
  ASSERT_EQ(shown.columnCount(), 10);
  ASSERT_EQ(shown.rowCount(), 1);
  EXPECT_EQ(shown.headerData(3, Qt::Horizontal).toString(), "実行日");
  EXPECT_EQ(shown.headerData(9, Qt::Horizontal).toString(), "ｴﾗｰ内容");
  EXPECT_EQ(shown.index(0, 3).data().toString(), "2024/06/20 23:59:59");
  EXPECT_EQ(shown.index(0, 9).data().toString(), "正常に終了しました。");

  // The grid's print from the menu, and its preview.
  int printedCols = 0;
  QString printedHeading;
  int previewLastCol = 0;
  // Drives both dialogs. For the preview it records the last column of every page, then clicks
  // button 1. For the print dialog it records the column count and the heading of column 4, then
  // clicks buttons 1 and 2.
  g().boxes.setDialogResponder([&](QDialog& d) {
    if (auto* preview = dynamic_cast<P901F*>(&d)) {
      for (const SheetPage& page : preview->SSP.pages()) {
        previewLastCol = std::max(previewLastCol, page.col2);
      }
      preview->show();
      QTest::mouseClick(&preview->VSEBtn(1), Qt::LeftButton);
      return preview->result();
    }
    auto& print = dynamic_cast<P900F&>(d);
    printedCols = print.SS->MaxCols();
    printedHeading = print.SS->GetText(4, 0);
    print.show();
    QTest::mouseClick(&print.VSEBtn(1), Qt::LeftButton);
    QTest::mouseClick(&print.VSEBtn(2), Qt::LeftButton);
    return print.result();
  });
  // The active cell puts the menu's print on grid 99, the log grid.
  g().panel.SS(99).setActiveCell(1, 1);
  m000mnu(300, 10);
  EXPECT_EQ(printedCols, 10);
  EXPECT_EQ(printedHeading, "実行日");
  EXPECT_EQ(previewLastCol, 10);
}

TEST_F(M000FTest, ThePageButtonsSwitchPagesAndTheExitButtonUnloads) {
  openSysDb("Maintenance");
  M000F& f = load();
  f.Lab0 = 0;
  f.Lab12 = 0;
  m000lod();
  showActive(f);

  QTest::mouseClick(&f.VSEBtn(3), Qt::LeftButton);
  EXPECT_EQ(f.VSIT(0).currentIndex(), 2);
  EXPECT_EQ(f.VSEBtn(3).Caption(), "戻る");
  // On the log page the run button is not shown.
  EXPECT_FALSE(f.VSEBtn(0).isVisibleTo(&f));
  QTest::mouseClick(&f.VSEBtn(3), Qt::LeftButton);
  EXPECT_EQ(f.VSIT(0).currentIndex(), 0);
  EXPECT_EQ(f.VSEBtn(3).Caption(), "ﾛｸﾞ");
  // Two clicks on the details button bring back its caption with the trailing space.
  QTest::mouseClick(&f.VSEBtn(2), Qt::LeftButton);
  QTest::mouseClick(&f.VSEBtn(2), Qt::LeftButton);
  EXPECT_EQ(f.VSEBtn(2).Caption(), "詳細 ");

  // The exit button releases the lock row even though blnUnlock is true.
  QTest::mouseClick(&f.VSEBtn(1), Qt::LeftButton);
  EXPECT_EQ(mainWindow(), nullptr);
  EXPECT_EQ(lockHolder(), "");
}

TEST_F(M000FTest, AMissingControlArrayElementIsTheOldRuntimeError) {
  M000F& f = load();
  try {
    // An element that is not loaded raises runtime error 340.
    f.SS(5);
    FAIL() << "no error";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), 340);
  }
  // A loaded element starts hidden and is bound to the panel's sheet of the same index; loading it
  // again throws.
  f.loadSS(5);
  EXPECT_FALSE(f.SS(5).isVisibleTo(&f));
  EXPECT_EQ(&f.SS(5).sheet(), &g().panel.SS(5));
  EXPECT_THROW(f.loadSS(5), text::RuntimeError);

  // The next window loads with the design's grids only.
  unloadM000F();
  // Loaded elements do not outlive the window: the next one, and its panel, have only the grids of
  // the design.
  M000F& next = load();
  EXPECT_FALSE(next.hasSS(5));
  EXPECT_FALSE(g().panel.hasSS(5));
  EXPECT_NO_THROW(next.loadSS(5));
}

}  // namespace
