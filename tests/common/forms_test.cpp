// The warning box and the helpers that the windows share.

#include "common/forms.h"

#include "common/state.h"
#include "screens/d010f.h"
#include "screens/formwindows.h"
#include "screens/p900f.h"
#include "settings/store.h"
#include "support/vqm_test.h"
#include "text/dayserial.h"
#include "ui/grid.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace {

using vqm::g;

class Forms : public vqmtest::VqmTest {
 protected:
  // The widgets need a widget application; this program's main does not make one.
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  // Placements are saved under the test's own folders, so running the tests never changes the
  // user's stored window positions.
  void SetUp() override {
    VqmTest::SetUp();
    // The windows restore their placement: keep it out of the user's own settings.
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
  }

  // The windows that the helpers showed, answered by `dialogAnswer`.
  void answerWindows(std::function<int(QDialog&)> dialogAnswer) {
    // Each dialog the helpers show is recorded, then answered by the test's function instead of
    // waiting for a user. The tests only inspect it inside that function and count the recordings
    // afterwards.
    g().boxes.setDialogResponder([this, dialogAnswer](QDialog& d) {
      windows.push_back(&d);
      return dialogAnswer(d);
    });
  }

  // The unexpected-value warnings among the boxes (placing a window may show its own).
  QStringList warnings() const {
    QStringList out;
    for (const ui::Box& b : boxes) {
      // Only the select warnings are kept, matched by their opening text, so boxes shown by
      // placing a window don't disturb the count.
      if (b.text.startsWith("予期しない select")) out << b.text;
    }
    return out;
  }

  // The day serial is narrowed to qint32 so that it compares with lngCalMin and lngCalMax.
  static qint32 dayNumber(const QDate& d) { return static_cast<qint32>(text::toDaySerial(d)); }

  std::vector<QDialog*> windows;
};

// msgwarn shows its text as given. The select and erc warnings show the module in brackets, the
// number, the routine's name in lower case and "name = value"; for example, VSEBtn_MouseUp appears
// as vsebtn_mouseup.
TEST_F(Forms, WarningBoxesCarryTheToolsExactTexts) {
  struct Case {
    std::function<void()> call;
    QString text;
  };
  const std::vector<Case> cases = {
      {[] { vqm::msgwarn("ﾃﾞｰﾀはありません"); }, "ﾃﾞｰﾀはありません"},
      {[] { vqm::msgwarnSelect("vqmm000", 35, "m000log", "index", "7"); },
       "予期しない select 文です。[vqmm000] 35 (m000log) index = 7"},
      {[] { vqm::msgwarnSelect("vqmp900", 5, "VSEBtn_MouseUp", "index", "9"); },
       "予期しない select 文です。[vqmp900] 5 (vsebtn_mouseup) index = 9"},
      {[] { vqm::msgwarnErc("vqmmodu", 1, "forml", 3265); },
       "予期しない erc です。[vqmmodu] 1 (forml) erc = 3265"},
      {[] { vqm::msgwarnErc("vqmmodu", 2, "formu", -1); },
       "予期しない erc です。[vqmmodu] 2 (formu) erc = -1"},
  };
  // Every warning beeps once before its box, so the count rises by one per case.
  int expectedBeeps = 0;
  for (const Case& c : cases) {
    boxes.clear();
    c.call();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(boxes[0].style, ui::vbOKOnly | ui::vbExclamation);
    EXPECT_EQ(beeps(), ++expectedBeeps);  // the bell before every warning
  }
}

// optindex answers the number paired with the checked button, or -1 when none is checked; optset
// with a number that has no button changes nothing.
TEST_F(Forms, OptionArrays) {
  QWidget panel;
  QRadioButton a(&panel), b(&panel), c(&panel);
  const vqm::OptionArray options{{320, &a}, {321, &b}, {330, &c}};
  EXPECT_EQ(vqm::optindex(options), -1);

  vqm::optset(options, 321);
  EXPECT_EQ(vqm::optindex(options), 321);
  vqm::optset(options, 325);  // no such index: nothing changes
  EXPECT_TRUE(b.isChecked());
  EXPECT_EQ(vqm::optindex(options), 321);
  // The buttons share one parent, so checking the one paired with 330 unchecks the one paired with
  // 321.
  vqm::optset(options, 330);
  EXPECT_FALSE(b.isChecked());
  EXPECT_EQ(vqm::optindex(options), 330);
}

// focusin makes both white; focusout sets the grid's shadow back to lngFocusShadow and the input's
// base back to lngFocusBack.
TEST_F(Forms, FocusColoursWhiteAndBackToTheStartupColours) {
  g().lngFocusBack = QColor(0xF0, 0xF0, 0xE0);
  g().lngFocusShadow = QColor(0xC0, 0xC0, 0xC0);
  ui::Grid sheet;
  QLineEdit input;

  vqm::focusin(sheet);
  vqm::focusin(input);
  EXPECT_EQ(sheet.shadowColor(), QColor(Qt::white));
  EXPECT_EQ(input.palette().color(QPalette::Base), QColor(Qt::white));

  vqm::focusout(sheet);
  vqm::focusout(input);
  EXPECT_EQ(sheet.shadowColor(), g().lngFocusShadow);
  EXPECT_EQ(input.palette().color(QPalette::Base), g().lngFocusBack);
}

class Hany : public Forms {
 protected:
  void SetUp() override {
    Forms::SetUp();
    sheet.setMaxCols(2);
    sheet.setMaxRows(8);
  }

  // Walks nextSelectedRow from 0 until it answers -1, which gives the selected rows in ascending
  // order.
  std::vector<int> selected() const {
    std::vector<int> rows;
    for (int r = sheet.nextSelectedRow(0); r != -1; r = sheet.nextSelectedRow(r)) rows.push_back(r);
    return rows;
  }

  ui::Sheet sheet;
};

// Mode 3 selects the rows from the active row up to, but not including, the clicked row, then
// leaves the sheet in multiple selection. In normal and single modes a clicked row 0 is raised to
// 1 (active 3 gives rows 2 and 3). In multiple mode row 0 stays, and any earlier selection is
// cleared first.
TEST_F(Hany, ShiftClickSelectsFromTheActiveRowUpToTheClickedOne) {
  struct Case {
    const char* name;
    int mode;
    int active;
    int row;
    std::vector<int> before;  // rows selected before, in multiple selection
    std::vector<int> selected;
    int rowAfter;
  };
  const std::vector<Case> cases = {
      {"normal, active below", ui::OperationNormal, 5, 2, {}, {3, 4, 5}, 2},
      {"normal, given row 0 becomes 1", ui::OperationNormal, 3, 0, {}, {2, 3}, 1},
      {"single, active above", ui::OperationSingle, 2, 5, {}, {2, 3, 4}, 5},
      {"same row", ui::OperationNormal, 4, 4, {}, {}, 4},
      {"multiple: old selection cleared first", ui::OperationMulti, 6, 3, {1, 8}, {4, 5, 6}, 3},
      {"multiple: row 0 not raised", ui::OperationMulti, 2, 0, {}, {1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet.clearSelection();
    sheet.setOperationMode(c.mode);
    for (int r : c.before) sheet.setRowSelected(r, true);
    sheet.setActiveCell(1, c.active);
    int row = c.row;
    vqm::hany(sheet, 3, row);
    EXPECT_EQ(sheet.operationMode(), ui::OperationMulti);
    EXPECT_EQ(selected(), c.selected);
    EXPECT_EQ(row, c.rowAfter);
  }
  EXPECT_TRUE(boxes.empty());
}

// Any mode other than 3 warns with that mode and leaves the sheet alone; a sheet in extended mode
// is left unchanged, even with mode 3.
TEST_F(Hany, OtherModesWarnAndOtherSheetModesDoNothing) {
  sheet.setActiveCell(1, 5);
  int row = 2;
  vqm::hany(sheet, 1, row);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmmodu] 6 (hany) mode = 1");
  EXPECT_EQ(sheet.operationMode(), ui::OperationNormal);
  EXPECT_TRUE(selected().empty());

  sheet.setOperationMode(ui::OperationExtended);
  vqm::hany(sheet, 3, row);
  EXPECT_EQ(sheet.operationMode(), ui::OperationExtended);
  EXPECT_TRUE(selected().empty());
}

// Keys and orders are comma lists, and spaces after a comma are allowed; order 1 is ascending and
// 2 descending. For example, "2,1" with "1,2" puts w (row c) first, then the two x rows by column
// 1 descending: b, then a.
TEST_F(Forms, SheetSortTakesCommaListsOfKeysAndOrders) {
  struct Case {
    QString keys;
    QString orders;
    QStringList col1;
  };
  const std::vector<Case> cases = {
      {"3", "1", {"c", "a", "b", ""}},  // one key, no comma
      {"3", "2", {"b", "a", "c", ""}},
      {"2,1", "1,2", {"c", "b", "a", ""}},
      {"2, 3", "1,1", {"c", "a", "b", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.toStdString() + " / " + c.orders.toStdString());
    ui::Sheet sheet;
    sheet.setMaxCols(3);
    sheet.setMaxRows(4);
    const QStringList rows[] = {{"a", "x", "3"}, {"b", "x", "9"}, {"c", "w", "1"}};
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) sheet.SetText(col + 1, r + 1, rows[r][col]);
    }
    // As the header click sorts a file list: the empty entry row stays last.
    vqm::sheetsort(sheet, 1, 1, sheet.MaxCols(), sheet.MaxRows() - 1, 0, c.keys, c.orders);
    QStringList col1;
    for (int r = 1; r <= 4; ++r) col1 << sheet.GetText(1, r);
    EXPECT_EQ(col1, c.col1);
  }
}

TEST_F(Forms, SheetPrintHandsTheSheetAndHeaderToThePrintWindow) {
  ui::Sheet sheet;
  QString caption;
  QString header;
  const ui::Sheet* handed = nullptr;
  answerWindows([&](QDialog& d) {
    auto& w = dynamic_cast<vqm::P900F&>(d);
    caption = w.windowTitle();
    header = w.PrintHeader.text();
    handed = w.SS;
    return int(QDialog::Rejected);
  });

  // The second argument becomes the print header, and the sheet itself is handed over by pointer.
  // With an empty third argument the caption is the default; otherwise the caption is that
  // argument.
  vqm::sheetprint(sheet, "VQ メンテナンス", "");
  EXPECT_EQ(caption, "シート印刷");
  EXPECT_EQ(header, "VQ メンテナンス");
  EXPECT_EQ(handed, &sheet);

  vqm::sheetprint(sheet, "", "ログ印刷");
  EXPECT_EQ(caption, "ログ印刷");
  EXPECT_EQ(windows.size(), 2u);
}

// The calendar opens on the input's date with the input's range. lngCalMin and lngCalMax get that
// range as day serials, datCalDate gets the chosen day, and the answer is false because a day was
// chosen.
TEST_F(Forms, CalendarOpensOnTheDateInputAndReturnsTheChosenDay) {
  QDateEdit input;
  input.setDateRange(QDate(2000, 1, 1), QDate(2030, 12, 31));
  input.setDate(QDate(2023, 2, 10));
  QDate shownOn;
  answerWindows([&](QDialog& d) {
    auto& calendar = dynamic_cast<vqm::D010F&>(d);
    shownOn = calendar.CSCalendar.selectedDate();
    EXPECT_EQ(calendar.CSCalendar.minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar.CSCalendar.maximumDate(), QDate(2030, 12, 31));
    calendar.CSCalendar.setSelectedDate(QDate(2023, 3, 1));
    calendar.ok();
    return calendar.result();
  });

  EXPECT_FALSE(vqm::caleset(input));  // Cancel false: a day was chosen
  EXPECT_EQ(g().lngCalMin, dayNumber(QDate(2000, 1, 1)));
  EXPECT_EQ(g().lngCalMax, dayNumber(QDate(2030, 12, 31)));
  EXPECT_EQ(shownOn, QDate(2023, 2, 10));
  EXPECT_EQ(g().datCalDate, QDate(2023, 3, 1));
}

TEST_F(Forms, CalendarForAnEmptyDateInputOpensOnTodayAndCancelKeepsCancel) {
  QDateEdit input;
  input.setDateRange(QDate(2000, 1, 1), QDate(2030, 12, 31));
  input.setSpecialValueText(" ");
  // The special value text is shown at the minimum date, so setting the minimum makes the input
  // look empty.
  input.setDate(input.minimumDate());  // shown empty
  QDate shownOn;
  answerWindows([&](QDialog& d) {
    shownOn = dynamic_cast<vqm::D010F&>(d).CSCalendar.selectedDate();
    return int(QDialog::Rejected);
  });

  // An empty input opens on today, here the fixture's kStart date; closing without a choice
  // answers true and leaves datCalDate at today.
  EXPECT_TRUE(vqm::caleset(input));
  EXPECT_EQ(shownOn, kStart.date());
  EXPECT_EQ(g().datCalDate, kStart.date());
}

TEST_F(Forms, CalendarForASheetUsesItsDateCellOrWarnsAndOpensAnyway) {
  ui::Sheet sheet;
  sheet.setMaxCols(2);
  sheet.setMaxRows(2);
  sheet.setDateCell(1, 1, QDate(2020, 4, 1), QDate(2025, 3, 31));
  sheet.SetText(1, 1, "2021/06/05");
  sheet.setDateCell(1, 2, QDate(2020, 4, 1), QDate(2025, 3, 31));
  sheet.SetText(1, 2, "日付でない");
  answerWindows([](QDialog&) { return int(QDialog::Rejected); });

  // A date cell supplies its own range and its text parsed as a date.
  sheet.setActiveCell(1, 1);
  EXPECT_TRUE(vqm::caleset(sheet));
  EXPECT_EQ(g().lngCalMin, dayNumber(QDate(2020, 4, 1)));
  EXPECT_EQ(g().lngCalMax, dayNumber(QDate(2025, 3, 31)));
  EXPECT_EQ(g().datCalDate, QDate(2021, 6, 5));

  sheet.setActiveCell(1, 2);
  // Text that is not a date falls back to today and shows no warning.
  vqm::caleset(sheet);
  EXPECT_EQ(g().datCalDate, kStart.date());
  EXPECT_TRUE(warnings().empty());

  // A cell that is not a date cell warns with its cell type, but the calendar still opens, which
  // makes the third window.
  sheet.setActiveCell(2, 1);
  vqm::caleset(sheet);
  EXPECT_EQ(warnings(),
            QStringList{"予期しない select 文です。[vqmmodu] 1 (caleset) con.celltype = 1"});
  EXPECT_EQ(windows.size(), 3u);  // the calendar opened all the same
}

}  // namespace
