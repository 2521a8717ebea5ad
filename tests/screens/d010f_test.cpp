// The fiscal-year calendar, offscreen, driven by Qt Test input.

#include "screens/d010f.h"

#include "common/registry.h"
#include "common/state.h"
#include "settings/store.h"
#include "support/vqm_test.h"
#include "text/dayserial.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

using vqm::D010F;
using vqm::g;

class Calendar : public vqmtest::VqmTest {
 protected:
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  void SetUp() override {
    VqmTest::SetUp();
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
  }

  D010F& open(QDate min, QDate max, QDate current) {
    g().lngCalMin = static_cast<qint32>(text::toDaySerial(min));
    g().lngCalMax = static_cast<qint32>(text::toDaySerial(max));
    g().datCalDate = current;
    window = std::make_unique<D010F>();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
  }

  // Types a fiscal year into the field as a user does, key by key.
  void type(const QString& text) {
    auto* edit = window->ImDate.findChild<QLineEdit*>();
    window->ImDate.setFocus();
    edit->selectAll();
    // Japanese text arrives from the input method, committed whole.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }

  QString field() const { return window->ImDate.findChild<QLineEdit*>()->text(); }
  int beeps() const { return g().boxes.beeps(); }

  std::unique_ptr<D010F> window;
};

TEST_F(Calendar, TheFieldAndTheScrollBarShowTheFiscalYearOfTheDayAndItsLimits) {
  struct Case {
    QDate min, max, current;
    const char* field;
    int year, first, last;
    QDate fieldMin, fieldMax;
  };
  const Case cases[] = {
      {{2020, 1, 1},
       {2030, 12, 31},
       {2024, 2, 10},
       "令和 05年度",
       2023,
       2019,
       2030,
       {2019, 1, 1},
       {2030, 12, 31}},
      {{2020, 1, 1},
       {2030, 12, 31},
       {2024, 4, 1},
       "令和 06年度",
       2024,
       2019,
       2030,
       {2019, 1, 1},
       {2030, 12, 31}},
      {{2023, 1, 15},
       {2025, 3, 31},
       {2024, 3, 31},
       "令和 05年度",
       2023,
       2022,
       2024,
       {2022, 1, 1},
       {2024, 12, 31}},
      {{1900, 1, 1},
       {2030, 1, 1},
       {1900, 2, 1},
       "明治 33年度",
       1900,
       1900,
       2029,
       {1900, 1, 1},
       {2029, 12, 31}},
  };
  for (const Case& c : cases) {
    D010F& w = open(c.min, c.max, c.current);
    EXPECT_TRUE(w.Cancel);
    EXPECT_EQ(field(), QString::fromUtf8(c.field)) << c.current.toString().toStdString();
    EXPECT_EQ(w.VScroll.value(), c.year);
    EXPECT_EQ(w.VScroll.minimum(), c.first);
    EXPECT_EQ(w.VScroll.maximum(), c.last);
    EXPECT_EQ(w.ImDate.minimumDate(), c.fieldMin);
    EXPECT_EQ(w.ImDate.maximumDate(), c.fieldMax);
    EXPECT_EQ(w.CSCalendar.selectedDate(), c.current);
    EXPECT_EQ(w.CSCalendar.minimumDate(), c.min);
    EXPECT_EQ(w.CSCalendar.maximumDate(), c.max);
  }
}

TEST_F(Calendar, AFiscalYearTypedBeyondTheOffersIsBroughtBackWithABeep) {
  struct Case {
    QDate max, current;
    const char* typed;
    int year;
    QDate shown;
    int beeps;
    const char* fieldAfter;
  };
  const Case cases[] = {
      // Above the last fiscal year: the same day in the last one.
      {{2025, 3, 31}, {2024, 6, 10}, "令和 09年度", 2024, {2024, 6, 10}, 1, "令和 06年度"},
      // Its January day of that fiscal year lies in the next calendar year, still offered.
      {{2025, 3, 31}, {2024, 2, 10}, "2030", 2024, {2025, 2, 10}, 1, "令和 06年度"},
      // Beyond the latest day: a second beep and the latest day.
      {{2025, 1, 31}, {2024, 2, 10}, "令和 12年度", 2024, {2025, 1, 31}, 2, "令和 06年度"},
      // Within the offers: no beep.
      {{2030, 3, 31}, {2024, 6, 10}, "令和 08年度", 2026, {2026, 6, 10}, 0, "令和 08年度"},
  };
  for (const Case& c : cases) {
    D010F& w = open({2020, 4, 1}, c.max, c.current);
    const int before = beeps();
    type(QString::fromUtf8(c.typed));
    EXPECT_EQ(w.VScroll.value(), c.year) << c.typed;
    EXPECT_EQ(w.CSCalendar.selectedDate(), c.shown) << c.typed;
    EXPECT_EQ(beeps() - before, c.beeps) << c.typed;
    w.CSCalendar.setFocus();  // the typing ends: the field shows the year it took
    EXPECT_EQ(field(), QString::fromUtf8(c.fieldAfter)) << c.typed;
  }
}

TEST_F(Calendar, TheScrollBarAndTheCalendarFollowEachOther) {
  D010F& w = open({2023, 5, 10}, {2026, 3, 31}, {2024, 4, 1});
  // Back to fiscal year 2023: its April 1 lies before the earliest day.
  w.VScroll.setValue(2023);
  EXPECT_EQ(w.CSCalendar.selectedDate(), QDate(2023, 5, 10));
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(field(), QStringLiteral("令和 05年度"));

  // A January day picked in the calendar belongs to the fiscal year before; the calendar
  // stays on the day picked.
  w.CSCalendar.setSelectedDate(QDate(2025, 1, 20));
  EXPECT_EQ(w.VScroll.value(), 2024);
  EXPECT_EQ(field(), QStringLiteral("令和 06年度"));
  EXPECT_EQ(w.CSCalendar.selectedDate(), QDate(2025, 1, 20));

  // A typed year that leaves the bar where it stands (brought back to the last fiscal year
  // twice) leaves no mark behind: the next scroll still moves the calendar.
  type(QStringLiteral("令和 09年度"));
  type(QStringLiteral("令和 10年度"));
  EXPECT_EQ(w.VScroll.value(), 2025);
  w.VScroll.setValue(2023);
  EXPECT_EQ(w.CSCalendar.selectedDate(), QDate(2024, 1, 20));
}

TEST_F(Calendar, ADayOutsideTheFieldsYearsLeavesTheCalendarAndButtonsAlone) {
  for (const QDate current : {QDate(2088, 5, 1), QDate(1899, 12, 31)}) {
    D010F& w = open({1899, 12, 30}, {2099, 12, 31}, current);
    EXPECT_TRUE(w.ImDate.isHidden());
    EXPECT_TRUE(w.VScroll.isHidden());
    w.CSCalendar.setSelectedDate(current.addDays(3));
    QTest::mouseClick(&w.VSEBtn(0), Qt::LeftButton);
    EXPECT_FALSE(w.Cancel);
    EXPECT_EQ(g().datCalDate, current.addDays(3));
  }
}

TEST_F(Calendar, OkAndCancelByMouseKeysAndDoubleClick) {
  const QDate start(2024, 6, 10);
  const QDate picked(2024, 7, 1);
  struct Case {
    const char* what;
    std::function<void(D010F&)> act;
    bool cancel;
  };
  const Case cases[] = {
      {"OK released inside", [](D010F& w) { QTest::mouseClick(&w.VSEBtn(0), Qt::LeftButton); },
       false},
      {"OK released outside",
       [](D010F& w) {
         QTest::mousePress(&w.VSEBtn(0), Qt::LeftButton);
         QTest::mouseRelease(&w.VSEBtn(0), Qt::LeftButton, {}, QPoint(-5, 3));
       },
       true},
      {"OK by the right button", [](D010F& w) { QTest::mouseClick(&w.VSEBtn(0), Qt::RightButton); },
       true},
      {"Enter on the cancel button",
       [](D010F& w) {
         w.VSEBtn(1).setFocus();
         QTest::keyClick(&w.VSEBtn(1), Qt::Key_Return);
       },
       false},
      {"Enter in the field", [](D010F& w) { QTest::keyClick(&w.ImDate, Qt::Key_Enter); }, false},
      {"Space released on OK", [](D010F& w) { QTest::keyClick(&w.VSEBtn(0), Qt::Key_Space); },
       false},
      {"Space with Shift on OK",
       [](D010F& w) { QTest::keyClick(&w.VSEBtn(0), Qt::Key_Space, Qt::ShiftModifier); }, true},
      {"double click on the calendar",
       [](D010F& w) { emit w.CSCalendar.activated(w.CSCalendar.selectedDate()); }, false},
      {"Cancel", [](D010F& w) { QTest::mouseClick(&w.VSEBtn(1), Qt::LeftButton); }, true},
      {"Esc in the calendar", [](D010F& w) { QTest::keyClick(&w.CSCalendar, Qt::Key_Escape); },
       true},
  };
  for (const Case& c : cases) {
    D010F& w = open({2020, 4, 1}, {2030, 3, 31}, start);
    w.CSCalendar.setSelectedDate(picked);
    c.act(w);
    EXPECT_EQ(w.Cancel, c.cancel) << c.what;
    EXPECT_EQ(g().datCalDate, c.cancel ? start : picked) << c.what;
    // Only a click, a key or a double click that acts closes the window.
    const bool nothing =
        c.cancel && QString(c.what) != "Cancel" && !QString(c.what).startsWith("Esc");
    EXPECT_EQ(w.isVisible(), nothing) << c.what;
  }
  D010F& w = open({2020, 4, 1}, {2030, 3, 31}, start);
  w.VSEBtn_MouseUp(2, 1, 0, 1, 1);
  EXPECT_EQ(boxes.back().text,
            QStringLiteral("予期しない select 文です。[vqmd010] 1 (vsebtn_mouseup) index = 2"));
  EXPECT_TRUE(w.isVisible());
}

TEST_F(Calendar, TheWindowKeepsItsMinimumSizeAndItsPlacement) {
  D010F& w = open({2020, 4, 1}, {2030, 3, 31}, {2024, 6, 10});
  w.resize(100, 100);
  EXPECT_GE(w.width() * 15, 4000);
  EXPECT_GE(w.height() * 15, 3000);
  w.resize(400, 300);
  w.reject();
  EXPECT_EQ(vqm::GetSetting("VQ", "D010", "Form.Width", ""), QString::number(w.width() * 15));
}

}  // namespace
