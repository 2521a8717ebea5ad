// The system-settings window offscreen, driven by Qt Test input: its buttons, the coupled
// tabs, Shift ranges, the refusals, the limit message and the ways it closes.

#include "syssettings/m002f.h"

#include "common/registry.h"
#include "common/state.h"
#include "settings/store.h"
#include "sys_fixture.h"
#include "text/error.h"
#include "ui/grid.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using vqm::g;
using vqm::kBaseTab;
using vqm::kRentalTab;
using vqm::M002F;
using vqm::M002Screen;
using vqm::VseButton;

const QString kCR = QStringLiteral("\r");

class SettingsWindow : public systest::SysTest {
 protected:
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  void SetUp() override {
    SysTest::SetUp();
    // The settings store is pointed at this test's own user and system folders, so the placement
    // that closing the window saves can be read back with GetSetting.
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
    // The store of "OK" finds the system database as a run keeps it.
    ASSERT_NO_FATAL_FAILURE(openSysDb({}));
  }

  void TearDown() override {
    // The window was built on *screen, so it is released here, before the base teardown, while
    // everything it refers to still exists.
    window.reset();
    SysTest::TearDown();
  }

  // Sizes the sheet to the names and fills three adjacent columns from first: the name, "T110_"
  // plus the name, and "/data/" plus the name plus ".mdb". Sheet rows are 1-based, hence names[r -
  // 1]. For example, fill(sheet, 2, {"x"}) writes "x" at (2,1), "T110_x" at (3,1) and
  // "/data/x.mdb" at (4,1). Candidates start at column 1 and settings at column 2, because column
  // 1 of a settings sheet is the 開く column.
  static void fill(ui::Sheet& sheet, int first, const QStringList& names) {
    sheet.setMaxRows(static_cast<int>(names.size()));
    for (int r = 1; r <= sheet.MaxRows(); ++r) {
      sheet.SetText(first, r, names[r - 1]);
      sheet.SetText(first + 1, r, QStringLiteral("T110_") + names[r - 1]);
      sheet.SetText(first + 2, r, QStringLiteral("/data/") + names[r - 1] + ".mdb");
    }
  }

  // A screen as the loading leaves it in the manual mode: base candidates a to c, one rental
  // candidate, stored base settings x and y (locked), z taken earlier (not locked).
  M002F& open() {
    // open() may run several times in one test, and each run replaces both the screen and the
    // window.
    screen = std::make_unique<M002Screen>();
    M002Screen& s = *screen;
    fill(s.grids.SS[kBaseTab], 1, {"a", "b", "c"});
    fill(s.grids.SS[kRentalTab], 1, {"r"});
    fill(s.grids.SS0[kBaseTab], 2, {"x", "y", "z"});
    // x and y (rows 1 and 2) are locked and z is not, so unsetting refuses x and y but lets z go.
    vqm::setLocked(s, kBaseTab, 1, true);
    vqm::setLocked(s, kBaseTab, 2, true);
    // TanSS0 matches the three base candidates. The OK test sets it to 0 to mean none were loaded,
    // which suppresses the no-candidate question.
    s.TanSS0 = 3;
    s.TanSS1 = 3;
    s.SonSS0 = 1;
    // Captions and pictures match what the manual-mode load gives buttons 2, 3 and 5. The load
    // test checks the same values.
    s.buttonCaption[2] = QStringLiteral("1つ解除");
    s.buttonCaption[3] = QStringLiteral("1つ設定");
    s.buttonCaption[5] = QStringLiteral("全て設定");
    s.buttonPicture[2] = 11;
    s.buttonPicture[3] = 12;
    s.buttonPicture[5] = 14;
    window = std::make_unique<M002F>(s);
    window->show();
    window->activateWindow();
    // Input events from QTest are only useful once the window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
  }

  // Collects column col of rows 1 to MaxRows in order. Candidates read column 1 and settings read
  // column 2.
  static QStringList names(const ui::Sheet& sheet, int col) {
    QStringList out;
    for (int r = 1; r <= sheet.MaxRows(); ++r) out << sheet.GetText(col, r);
    return out;
  }
  QStringList candidates(int tab = kBaseTab) const { return names(screen->grids.SS[tab], 1); }
  QStringList settings(int tab = kBaseTab) const { return names(screen->grids.SS0[tab], 2); }

  // The centre of a row's name cell.
  static QPoint rowPoint(ui::Grid& grid, int row) {
    // Sheet columns are 1-based with a header at 0, while view columns are 0-based. The
    // four-column settings sheet keeps its name in sheet column 2 (view column 1). The candidate
    // sheet keeps its name in sheet column 1 (view column 0).
    const int nameColumn = grid.sheet().MaxCols() == 4 ? 1 : 0;
    return grid.visualRect(grid.model()->index(row - 1, nameColumn)).center();
  }
  static void click(ui::Grid& grid, int row, Qt::KeyboardModifiers modifiers = {}) {
    // Item views take mouse input on their viewport, not on the grid widget itself.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, rowPoint(grid, row));
  }
  static void press(VseButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

  std::vector<int> marked(const ui::Sheet& sheet) const {
    std::vector<int> rows;
    // nextSelectedRow(0) gives the first marked row, and -1 ends the walk, so rows come out in
    // ascending order.
    for (int r = sheet.nextSelectedRow(0); r != -1; r = sheet.nextSelectedRow(r)) rows.push_back(r);
    return rows;
  }

  std::unique_ptr<M002Screen> screen;
  std::unique_ptr<M002F> window;
};

TEST_F(SettingsWindow, ShowsTheScreenWithItsCaptionsColumnsAndInstructions) {
  M002F& w = open();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("システム設定"));
  // Cancel starts true. Only an OK that goes through clears it.
  EXPECT_TRUE(screen->Cancel);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w.VSIT(i).tabText(0), QStringLiteral("基礎単価"));
    EXPECT_EQ(w.VSIT(i).tabText(1), QStringLiteral("損料単価"));
  }
  EXPECT_EQ(w.VSEBtn(0).Caption(), QStringLiteral("OK"));
  EXPECT_EQ(w.VSEBtn(1).Caption(), QStringLiteral("ｷｬﾝｾﾙ"));
  EXPECT_EQ(w.VSEBtn(2).Caption(), QStringLiteral("1つ解除"));
  EXPECT_EQ(w.VSEBtn(3).Caption(), QStringLiteral("1つ設定"));
  EXPECT_EQ(w.VSEBtn(5).Caption(), QStringLiteral("全て設定"));
  EXPECT_FALSE(w.VSEBtn(3).icon().isNull());
  // No button exists at index 4, so looking it up throws.
  EXPECT_THROW(w.VSEBtn(4), text::RuntimeError);
  for (int tab = kBaseTab; tab <= kRentalTab; ++tab) {
    const ui::Grid& c = w.SS(tab);
    EXPECT_EQ(c.sheet().GetText(1, 0), QStringLiteral("ﾃｰﾌﾞﾙ名"));
    EXPECT_EQ(c.sheet().GetText(3, 0), QStringLiteral("ﾌｧｲﾙ名"));
    EXPECT_FALSE(c.isColumnHidden(0));
    EXPECT_TRUE(c.isColumnHidden(1));
    EXPECT_FALSE(c.isColumnHidden(2));
    EXPECT_EQ(c.sheet().operationMode(), ui::OperationMulti);
    const ui::Grid& s = w.SS0(tab);
    EXPECT_EQ(s.sheet().GetText(1, 0), QStringLiteral("開く"));
    EXPECT_EQ(s.sheet().GetText(2, 0), QStringLiteral("ﾃｰﾌﾞﾙ名"));
    EXPECT_EQ(s.sheet().GetText(3, 0), QStringLiteral("ﾃｰﾌﾞﾙID"));
    EXPECT_EQ(s.sheet().GetText(4, 0), QStringLiteral("ﾌｧｲﾙ名"));
    // The settings grid hides its 開く and ID columns. The candidate grid hides only its ID column.
    EXPECT_EQ((std::vector<bool>{s.isColumnHidden(0), s.isColumnHidden(1), s.isColumnHidden(2),
                                 s.isColumnHidden(3)}),
              (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(s.sheet().operationMode(), ui::OperationNormal);
    EXPECT_EQ(s.sheet().colWidthTwips(2), 5565);
    EXPECT_EQ(s.sheet().colWidthTwips(4), 3720);
  }
  const QLabel* text = nullptr;
  for (const QLabel* label : w.findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("画面上より"))) text = label;
  }
  ASSERT_NE(text, nullptr);
  // Three line breaks give the instruction four lines.
  EXPECT_EQ(text->text().count(QLatin1Char('\n')), 3);
  EXPECT_TRUE(text->text().endsWith(QStringLiteral("「１つ解除」ボタンを押して下さい。")));
}

TEST_F(SettingsWindow, AButtonActsOnAReleaseInsideWithTheLeftButtonOrTheKeyboard) {
  struct Case {
    const char* what;
    std::function<void(VseButton&)> act;
    bool acts;
  };
  // Every case presses "全て設定" on a fresh window. Acting moves all three candidates, leaving none
  // and six settings; not acting leaves the three stored settings.
  const Case cases[] = {
      {"left button released inside", [](VseButton& b) { press(b); }, true},
      {"released outside",
       [](VseButton& b) {
         QTest::mousePress(&b, Qt::LeftButton);
         QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(b.width() + 2, 3));
       },
       false},
      {"right button", [](VseButton& b) { QTest::mouseClick(&b, Qt::RightButton); }, false},
      {"Enter",
       [](VseButton& b) {
         // Enter reaches the button only when it has focus.
         b.setFocus();
         QTest::keyClick(&b, Qt::Key_Return);
       },
       true},
      {"Space", [](VseButton& b) { QTest::keyClick(&b, Qt::Key_Space); }, true},
      {"Space with Ctrl",
       [](VseButton& b) { QTest::keyClick(&b, Qt::Key_Space, Qt::ControlModifier); }, false},
  };
  for (const Case& c : cases) {
    M002F& w = open();
    c.act(w.VSEBtn(5));
    EXPECT_EQ(candidates().isEmpty(), c.acts) << c.what;
    EXPECT_EQ(settings().size(), c.acts ? 6 : 3) << c.what;
  }
  M002F& w = open();
  // Button index 4 has no case in the handler, so it reports the unexpected select with that index
  // and moves no candidate.
  w.VSEBtn_MouseUp(4, 1, 0, 1, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text,
            QStringLiteral("予期しない select 文です。[vqmm002] 3 (vsebtn_mouseup) index = 4"));
  EXPECT_EQ(candidates().size(), 3);
}

TEST_F(SettingsWindow, TheLowerTabFollowsTheUpperAndTheButtonsActOnTheUpper) {
  M002F& w = open();
  // Changing the upper tab drags the lower one along, but not the other way round.
  w.VSIT(0).setCurrentIndex(kRentalTab);
  EXPECT_EQ(w.VSIT(1).currentIndex(), kRentalTab);
  // The lower tab switched back by hand does not move the upper one.
  w.VSIT(1).setCurrentIndex(kBaseTab);
  EXPECT_EQ(w.VSIT(0).currentIndex(), kRentalTab);
  // The button works on the upper tab's page (rental), even though the lower tab shows the base
  // page.
  press(w.VSEBtn(5));
  EXPECT_TRUE(candidates(kRentalTab).isEmpty());
  EXPECT_EQ(settings(kRentalTab), QStringList{"r"});
  EXPECT_EQ(candidates(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(settings(), (QStringList{"x", "y", "z"}));
}

TEST_F(SettingsWindow, ClickedCandidatesAreSetAfterTheLastSetting) {
  M002F& w = open();
  // Clicking rows 3 and then 1 in the multi-select candidate grid marks both. They are set in row
  // order (a then c), not in click order.
  click(w.SS(kBaseTab), 3);
  click(w.SS(kBaseTab), 1);
  press(w.VSEBtn(3));
  EXPECT_EQ(settings(), (QStringList{"x", "y", "z", "a", "c"}));
  EXPECT_EQ(candidates(), QStringList{"b"});
  EXPECT_EQ(w.SS(kBaseTab).model()->rowCount(), 1);
  EXPECT_EQ(w.SS0(kBaseTab).model()->rowCount(), 5);
}

TEST_F(SettingsWindow, AShiftPressMarksARangeOfSettingsRows) {
  M002F& w = open();
  ui::Grid& grid = w.SS0(kBaseTab);
  click(grid, 3);
  EXPECT_EQ(grid.sheet().ActiveRow(), 3);
  EXPECT_TRUE(marked(grid.sheet()).empty()) << "a plain click marks nothing";
  // A Shift-press switches the settings grid to multi mode and marks every row from the active row
  // 3 to the pressed row 1, which then becomes active.
  click(grid, 1, Qt::ShiftModifier);
  EXPECT_EQ(grid.sheet().operationMode(), ui::OperationMulti);
  EXPECT_EQ(marked(grid.sheet()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(grid.sheet().ActiveRow(), 1);
  // Another Shift-press starts the range again, from the row pressed last.
  click(grid, 2, Qt::ShiftModifier);
  EXPECT_EQ(marked(grid.sheet()), (std::vector<int>{1, 2}));
  // Only a Shift press of the left button alone makes a range; the grid's own click marks.
  click(grid, 3, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(marked(grid.sheet()), (std::vector<int>{1, 2, 3}));
  // A plain click in multi mode toggles row 1 off.
  click(grid, 1);
  EXPECT_EQ(marked(grid.sheet()), (std::vector<int>{2, 3}));
}

TEST_F(SettingsWindow, OneMarkedSettingsRowTakesTheCandidatesBeforeIt) {
  M002F& w = open();
  ui::Grid& grid = w.SS0(kBaseTab);
  click(grid, 2);
  // A Shift-press on the active row gives a range of one row.
  click(grid, 2, Qt::ShiftModifier);
  EXPECT_EQ(marked(grid.sheet()), (std::vector<int>{2}));
  click(w.SS(kBaseTab), 2);
  // The marked row decides where candidates go: b lands before y. Afterwards the grid is back in
  // normal mode with nothing marked.
  press(w.VSEBtn(3));
  EXPECT_EQ(settings(), (QStringList{"x", "b", "y", "z"}));
  EXPECT_EQ(grid.sheet().operationMode(), ui::OperationNormal);
  EXPECT_TRUE(marked(grid.sheet()).empty());
}

TEST_F(SettingsWindow, UnsettingAsksAndRefusesStoredSettings) {
  M002F& w = open();
  ui::Grid& grid = w.SS0(kBaseTab);
  // The stored row y is active: refused.
  click(grid, 2);
  press(w.VSEBtn(2));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("既にｼｽﾃﾑ設定済みの為、解除できません"));
  // A range from z up to y holds the stored y, although z is the active row.
  click(grid, 3);
  click(grid, 2, Qt::ShiftModifier);
  EXPECT_EQ(marked(grid.sheet()), (std::vector<int>{2, 3}));
  press(w.VSEBtn(2));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, QStringLiteral("既にｼｽﾃﾑ設定済みの為、解除できません"));
  EXPECT_EQ(settings(), (QStringList{"x", "y", "z"}));
  // z alone goes back to the end of the candidates after the question.
  click(grid, 3);
  // The scripted answer replies to the confirmation, so z is unset.
  answers = {ui::vbYes};
  press(w.VSEBtn(2));
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, QStringLiteral("システム設定を解除します。"));
  EXPECT_EQ(settings(), (QStringList{"x", "y"}));
  EXPECT_EQ(candidates(), (QStringList{"a", "b", "c", "z"}));
  EXPECT_EQ(w.SS(kBaseTab).model()->rowCount(), 4);
}

TEST_F(SettingsWindow, AReleaseOnAGridFocusesItAndItsColoursFollowTheFocus) {
  M002F& w = open();
  ui::Grid& lower = w.SS0(kBaseTab);
  ui::Grid& upper = w.SS(kBaseTab);
  // Even a right-button release focuses the grid.
  QTest::mouseRelease(lower.viewport(), Qt::RightButton, {}, rowPoint(lower, 1));
  EXPECT_TRUE(lower.hasFocus());
  EXPECT_EQ(lower.shadowColor(), QColor(Qt::white));
  QTest::mouseRelease(upper.viewport(), Qt::LeftButton, {}, rowPoint(upper, 1));
  EXPECT_TRUE(upper.hasFocus());
  EXPECT_EQ(upper.shadowColor(), QColor(Qt::white));
  // Only the focused grid has the white shadow. The lower grid loses it when the upper takes
  // focus.
  EXPECT_NE(lower.shadowColor(), QColor(Qt::white));
}

TEST_F(SettingsWindow, OkAsksWhenNoBaseCandidateWasSet) {
  const QString question = QStringLiteral("単価が選択されていません。よろしいですか？") + kCR +
                           QStringLiteral("(上段→下段)");
  M002F& w = open();
  // Moving the rental candidates does not avoid the question.
  w.VSIT(0).setCurrentIndex(kRentalTab);
  // "全て設定" on the rental page leaves the base candidates unset, so OK still asks.
  press(w.VSEBtn(5));
  // Answering No keeps the window open with Cancel still true, after one beep.
  answers = {ui::vbNo};
  press(w.VSEBtn(0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, question);
  EXPECT_EQ(boxes[0].title, QStringLiteral("確認"));
  EXPECT_EQ(boxes[0].style, ui::vbYesNo | ui::vbInformation);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(screen->Cancel);

  answers = {ui::vbYes};
  press(w.VSEBtn(0));
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(screen->Cancel);

  // With a base candidate set, or none loaded, nothing is asked.
  for (const int loaded : {3, 0}) {
    boxes.clear();
    M002F& again = open();
    screen->TanSS0 = loaded;
    if (loaded != 0) press(again.VSEBtn(5));
    press(again.VSEBtn(0));
    EXPECT_TRUE(boxes.empty()) << loaded;
    EXPECT_FALSE(screen->Cancel);
    EXPECT_FALSE(again.isVisible());
  }
}

TEST_F(SettingsWindow, OverTheLimitsOkTellsItAndKeepsTheWindowOpen) {
  M002F& w = open();
  ui::Sheet& base = screen->grids.SS0[kBaseTab];
  QStringList many;
  // Fifty-one open base rows and seven open rental rows exceed the maxima of 50 and 5. The message
  // therefore asks to switch off 1 and 2 開く checks.
  for (int i = 1; i <= 51; ++i) many << QStringLiteral("n%1").arg(i);
  fill(base, 2, many);
  for (int r = 1; r <= 51; ++r) base.SetText(1, r, QStringLiteral("1"));
  ui::Sheet& rental = screen->grids.SS0[kRentalTab];
  fill(rental, 2, {"r1", "r2", "r3", "r4", "r5", "r6", "r7"});
  for (int r = 1; r <= 7; ++r) rental.SetText(1, r, QStringLiteral("1"));
  // With TanSS0 at 0 the no-candidate question is skipped, and OK reaches the limit check.
  screen->TanSS0 = 0;
  press(w.VSEBtn(0));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(
      QStringLiteral("基礎・損料単価を開く数が最大数基礎(50)・損料(5) を超える")));
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("[開く]ﾁｪｯｸを基礎(1)・損料(2)個 OFF")));
  EXPECT_EQ(boxes[0].style, ui::vbOKOnly | ui::vbCritical);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(screen->Cancel);
  EXPECT_EQ(g().intMainteErr, 0);
  // Nothing is trimmed; the user has to fix the rows.
  EXPECT_EQ(base.MaxRows(), 51);
}

TEST_F(SettingsWindow, CancelAndTheCloseBoxStoreNothingAndSaveThePlacement) {
  const std::function<void(M002F&)> ways[] = {
      [](M002F& w) { press(w.VSEBtn(1)); },
      [](M002F& w) { w.close(); },
  };
  for (const auto& way : ways) {
    M002F& w = open();
    // A candidate moved before closing must still leave the database untouched.
    press(w.VSEBtn(5));
    w.resize(700, 560);
    way(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(screen->Cancel);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g().intMainteErr, 0);
    // The width is stored in twips, 15 per pixel, under VQ / Mainte.M002 / Form.Width.
    EXPECT_EQ(vqm::GetSetting("VQ", "Mainte.M002", "Form.Width", ""),
              QString::number(w.width() * 15));
  }
}

TEST_F(SettingsWindow, TheWindowKeepsItsMinimumSize) {
  M002F& w = open();
  w.resize(100, 100);
  // The minimum of 4800 by 3300 twips is 320 by 220 pixels at 15 twips per pixel.
  EXPECT_GE(w.width() * 15, 4800);
  EXPECT_GE(w.height() * 15, 3300);
}

}  // namespace
