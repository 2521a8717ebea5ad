// The log page: one run of the maintenance log at a time, paging, and the deletion of a range
// of days through the date-range window.

#include "screens/m000log.h"

#include "common/slots.h"
#include "common/state.h"
#include "sample/databases.h"
#include "screens/d010f.h"
#include "screens/m012f.h"
#include "settings/store.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"
#include "ui/sheet.h"

#include <QTest>

namespace {

using vqm::g;
using vqmtest::testPassword;

// One row of the log table T000 as add() writes it. A QVariant() in status or day is stored as
// null, and message goes to the last of the ten columns.
struct Record {
  qint32 run;
  qint32 sequence;
  qint16 kind;
  QVariant status;  // Null allowed
  QVariant day;     // the date text; Null allowed
  QString message;
};

// Each test gets a fresh log file at logPath() and a designed, empty sheet 99. m000log fills that
// sheet and tags it with the run it shows.
class LogPage : public vqmtest::VqmTest {
 protected:
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  // The passwords are written to the app path before createLogDb makes the log with password "S".
  // The design is applied after resetSS, so every test starts from the designed empty grid.
  void SetUp() override {
    VqmTest::SetUp();
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
    g().strAppPath = appPath();
    vqmtest::writePasswords(appPath());
    vqmtest::createLogDb(logPath(), testPassword("S"));
    g().panel.resetSS();
    vqm::logGridDesign(grid());
  }

  QString logPath() const { return path("Vqm.Mdb"); }
  ui::Sheet& grid() { return g().panel.SS(99); }

  // Each record becomes ten columns. Column 6 is "f" followed by the run, so run 7 yields "f7";
  // columns 7 and 8 are empty, and column 9 holds the same fixed text on every row.
  void add(const std::vector<Record>& records) {
    std::vector<QVariantList> rows;
    for (const Record& r : records) {
      rows.push_back({r.run, r.sequence, r.kind, r.status, r.day, QStringLiteral("f%1").arg(r.run),
                      QString(), QString(), QStringLiteral("処理"), r.message});
    }
    sample::addRowsTo(logPath(), testPassword("S"), "T000", rows);
  }

  // The runs' sample: runs 2, 3 and 7 (4 to 6 deleted), dated apart.
  void threeRuns() {
    // Run 3 has only sequence 0, run 7 spans midnight, and run 7's second record has a null
    // status.
    add({{2, 1, 30, 0, "2024/04/01 09:00:00", ""},
         {2, 2, 30, 1, "2024/04/01 09:00:05", ""},
         {3, 0, 33, 2, "2024/05/10 10:00:00", ""},
         {7, 1, 6, 0, "2024/06/20 23:59:59", ""},
         {7, 2, 21, QVariant(), "2024/06/21 00:00:01", ""}});
  }

  // Rows of the grid, each "cells joined by |".
  QStringList rows() {
    QStringList out;
    for (int r = 1; r <= grid().MaxRows(); ++r) {
      QStringList cells;
      for (int c = 1; c <= grid().MaxCols(); ++c) cells << grid().GetText(c, r);
      out << cells.join('|');
    }
    return out;
  }

  QStringList boxTexts() const {
    QStringList out;
    for (const ui::Box& b : boxes) out << b.text;
    return out;
  }
};

// Index 0 shows the newest run, 7, although its records fall on two days. The sort value 12 set
// beforehand is replaced, so the page sets its own sort state.
TEST_F(LogPage, TheNewestRunIsShownRecordByRecordWithItsTexts) {
  threeRuns();
  g().intSsSort.at(99) = 12;
  vqm::m000log(0);
  EXPECT_EQ(grid().Tag(), "7");
  EXPECT_EQ(rows(), (QStringList{"7|1|正常|2024/06/20 23:59:59||f7|||処理|",
                                 "7|2|正常|2024/06/21 00:00:01||f7|||処理|"}));
  EXPECT_EQ(g().intSsSort.at(99), -11);
  EXPECT_EQ(grid().GetText(10, 0), "ｴﾗｰ内容");
  EXPECT_EQ(grid().colWidthTwips(8), 2000);
  EXPECT_EQ(grid().colWidthTwips(10), 7000);
  EXPECT_TRUE(grid().colMultiLine(6));
  EXPECT_FALSE(grid().colMultiLine(5));
  // The page never touches the slot through which a run writes its records.
  EXPECT_FALSE(g().dbSlot[vqm::slotLog].isSet());
  // The view slot is closed again once the page has read the records.
  EXPECT_FALSE(g().dbSlot[vqm::slotLogView].isOpen());
}

// Index 30 steps to the next older run and 31 to the next newer one. Runs 4 to 6 do not exist, so
// from run 3 index 31 goes straight to 7.
TEST_F(LogPage, PagingGoesToTheNearestRunAndSaysWhenThereIsNoOther) {
  threeRuns();
  struct Step {
    int index;
    const char* tag;
    QStringList first;  // first column of the rows
    const char* box;    // "" none
  };
  // Traced: 0 shows 7; 31 finds nothing newer, keeps 7 and shows a box; 30 goes from 7 to 3 and
  // then to 2; a third 30 keeps 2 with the other box; 31 then goes from 2 to 3 to 7.
  const Step steps[] = {
      {0, "7", {"7", "7"}, ""},
      {31, "7", {"7", "7"}, "これより新しいログはありません。"},
      {30, "3", {"3"}, ""},
      {30, "2", {"2", "2"}, ""},
      {30, "2", {"2", "2"}, "これより古いログはありません。"},
      {31, "3", {"3"}, ""},
      {31, "7", {"7", "7"}, ""},
  };
  for (const Step& s : steps) {
    // Cleared before each step, so the expected box list covers that step alone.
    boxes.clear();
    vqm::m000log(s.index);
    EXPECT_EQ(grid().Tag(), s.tag) << s.index;
    QStringList first;
    for (int r = 1; r <= grid().MaxRows(); ++r) first << grid().GetText(1, r);
    EXPECT_EQ(first, s.first) << s.index << " to " << s.tag;
    EXPECT_EQ(boxTexts(), s.box[0] ? QStringList{QString::fromUtf8(s.box)} : QStringList{})
        << s.index << " to " << s.tag;
  }
  // One step older than run 7 is run 3. Its single record fills columns 3 and 5, which the rows of
  // run 7 leave empty.
  vqm::m000log(30);
  EXPECT_EQ(rows(), QStringList{"3|0|状態|2024/05/10 10:00:00|最適化|f3|||処理|"});

  boxes.clear();
  // An index other than 0, 30 or 31 gives a box naming it, resets the tag to "0" and empties the
  // grid.
  vqm::m000log(5);
  EXPECT_EQ(boxTexts(), QStringList{"予期しない select 文です。[vqmm000] 35 (m000log) index = 5"});
  EXPECT_EQ(grid().Tag(), "0");
  EXPECT_EQ(grid().MaxRows(), 0);
}

// With no record, index 0 shows nothing and gives no box. Indexes 30 and 31 each give their own
// box, in call order.
TEST_F(LogPage, AnEmptyLogShowsNothingAndPagingSaysSo) {
  vqm::m000log(0);
  EXPECT_EQ(grid().Tag(), "0");
  EXPECT_EQ(grid().MaxRows(), 0);
  EXPECT_TRUE(boxes.empty());
  vqm::m000log(30);
  vqm::m000log(31);
  EXPECT_EQ(boxTexts(),
            (QStringList{"これより古いログはありません。", "これより新しいログはありません。"}));
  EXPECT_EQ(grid().MaxRows(), 0);
}

// The 400-character message wraps in its multi-line column, so row 2 grows above three standard
// heights while row 1 keeps one.
TEST_F(LogPage, ALongMessageMakesItsRowTaller) {
  add({{1, 1, 0, 0, "2024/04/01 09:00:00", ""},
       {1, 2, 0, 1, "2024/04/01 09:00:01", QString(400, QChar(u'あ'))}});
  vqm::m000log(0);
  EXPECT_EQ(grid().rowHeightTwips(1), ui::Sheet::kRowHeight);
  EXPECT_GT(grid().rowHeightTwips(2), 3 * ui::Sheet::kRowHeight);
}

// The failed open gives a single box. The grid still carries run 7 and its two rows, so a failed
// read does not clear it.
TEST_F(LogPage, AMissingLogIsReportedAndTheGridKeepsWhatItShowed) {
  threeRuns();
  vqm::m000log(0);
  QFile::remove(logPath());
  vqm::m000log(30);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(grid().Tag(), "7");
  EXPECT_EQ(grid().MaxRows(), 2);
}

class LogRange : public LogPage {
 protected:
  // Opens the range window; `act` works on it as the user does, then it closes.
  void range(const std::function<void(vqm::M012F&)>& act) {
    // The responder tells the dialogs apart by type. The range window's two dates are saved into
    // shown before act changes them, so shown keeps what the window offered.
    g().boxes.setDialogResponder([this, act](QDialog& d) {
      if (auto* w = dynamic_cast<vqm::M012F*>(&d)) {
        shown.push_back({w->ImDate(0).date(), w->ImDate(1).date()});
        act(*w);
        return w->result();
      }
      if (auto* calendar = dynamic_cast<vqm::D010F*>(&d)) {
        calendar->CSCalendar.setSelectedDate(calendarPick);
        // An invalid calendarPick leaves the calendar without OK, so it counts as cancelled.
        if (calendarPick.isValid()) calendar->ok();
        return calendar->result();
      }
      return 0;
    });
    vqm::M000LogRange();
  }

  void setDays(vqm::M012F& w, QDate from, QDate to) {
    w.ImDate(0).setDate(from);
    w.ImDate(1).setDate(to);
  }

  // Lists each remaining record as "run.sequence", ordered by run and then sequence, so a test can
  // compare the whole table at once.
  QStringList remaining() const {
    db::Workspace ws;
    db::Database d = ws.openDatabase(logPath(), false, true, testPassword("S"));
    const db::QueryResult r = d.query("SELECT L000, L001 FROM T000 ORDER BY L000, L001");
    QStringList out;
    for (const auto& row : r.rows) out << row[0].toString() + "." + row[1].toString();
    return out;
  }

  std::vector<std::pair<QDate, QDate>> shown;
  QDate calendarPick;
};

// The window offers the day of the first record and of the last record in run order: 04-01 from
// run 1 and 04-20 from run 4, not the earliest and latest days. Deleting 05-02 to 05-02 removes
// 2.1 and 2.2 and leaves 3.1, dated 05-03 at midnight.
TEST_F(LogRange, TheWindowOffersTheFirstAndLastRecordsDaysAndOkDeletesTheRange) {
  // The newest run carries an earlier day than the one before it.
  add({{1, 1, 30, 0, "2024/04/01 09:00:00", ""},
       {2, 1, 30, 0, "2024/05/02 08:00:00", ""},
       {2, 2, 30, 0, "2024/05/02 23:00:00", ""},
       {3, 1, 30, 0, "2024/05/03 00:00:00", ""},
       {4, 1, 30, 0, "2024/04/20 12:00:00", ""}});
  range([&](vqm::M012F& w) {
    setDays(w, {2024, 5, 2}, {2024, 5, 2});
    QTest::keyClick(&w.VSEBtn(0), Qt::Key_Return);
  });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::make_pair(QDate(2024, 4, 1), QDate(2024, 4, 20)));
  EXPECT_EQ(remaining(), (QStringList{"1.1", "3.1", "4.1"}));
  EXPECT_EQ(grid().Tag(), "4");  // the page shows the newest run again
  EXPECT_TRUE(boxes.empty());
}

// Over all of 2024 every record goes and the tag becomes "0". The span 04-02 to 04-30 holds no
// record's day, so all five stay and the page shows run 7. A start after the end gives a box and
// deletes nothing.
TEST_F(LogRange, RangesOverTheWholeLogOrNoRecordAndAWrongOrder) {
  struct Case {
    const char* what;
    QDate from, to;
    QStringList left;
    const char* tag;
    const char* box;
  };
  const Case cases[] = {
      {"all", {2024, 1, 1}, {2024, 12, 31}, {}, "0", ""},
      {"between the days",
       {2024, 4, 2},
       {2024, 4, 30},
       {"2.1", "2.2", "3.0", "7.1", "7.2"},
       "7",
       ""},
      {"wrong order",
       {2024, 6, 1},
       {2024, 5, 1},
       {"2.1", "2.2", "3.0", "7.1", "7.2"},
       "",
       "削除範囲の設定が不正です。"},
  };
  for (const Case& c : cases) {
    // Each case rebuilds the log from scratch, so no case depends on what an earlier one deleted.
    QFile::remove(logPath());
    vqmtest::createLogDb(logPath(), testPassword("S"));
    // The tag is cleared so that a case which does not reload the page, such as the wrong order,
    // reads back "".
    grid().setTag(QString());
    boxes.clear();
    add({{2, 1, 30, 0, "2024/04/01 09:00:00", ""},
         {2, 2, 30, 0, "2024/04/01 09:00:05", ""},
         {3, 0, 33, 2, "2024/05/10 10:00:00", ""},
         {7, 1, 6, 0, "2024/06/20 23:59:59", ""},
         {7, 2, 21, 0, "2024/06/21 00:00:01", ""}});
    range([&](vqm::M012F& w) {
      setDays(w, c.from, c.to);
      QTest::mouseClick(&w.VSEBtn(0), Qt::LeftButton);
    });
    EXPECT_EQ(remaining(), c.left) << c.what;
    EXPECT_EQ(grid().Tag(), c.tag) << c.what;
    EXPECT_EQ(boxTexts(), c.box[0] ? QStringList{QString::fromUtf8(c.box)} : QStringList{})
        << c.what;
  }
}

TEST_F(LogRange, CancelSpaceAndEscDeleteNothingAndTheCalendarFillsAnInput) {
  threeRuns();
  range([&](vqm::M012F& w) {
    QTest::keyClick(&w, Qt::Key_Escape);  // no key for Esc
    EXPECT_TRUE(w.isVisible() || w.result() == 0);
    // Button 1 pressed with Space cancels even though the dates span the whole log, so all five
    // records remain.
    setDays(w, {2024, 1, 1}, {2024, 12, 31});
    QTest::keyClick(&w.VSEBtn(1), Qt::Key_Space);
  });
  EXPECT_EQ(remaining().size(), 5);

  // The drop-down opens the calendar on the input's day; a cancelled calendar changes nothing.
  shown.clear();
  // A valid pick is taken as OK, so drop-down 0 writes 05-01 into input 0. The invalid pick then
  // cancels drop-down 1, which keeps its offered day, 06-21, the day of run 7's last record.
  calendarPick = QDate(2024, 5, 1);
  QDate afterPick;
  QDate afterCancel;
  range([&](vqm::M012F& w) {
    w.ImDate_DropDown(0);
    afterPick = w.ImDate(0).date();
    calendarPick = QDate();
    w.ImDate_DropDown(1);
    afterCancel = w.ImDate(1).date();
    QTest::mouseClick(&w.VSEBtn(1), Qt::LeftButton);
  });
  EXPECT_EQ(afterPick, QDate(2024, 5, 1));
  EXPECT_EQ(afterCancel, QDate(2024, 6, 21));
  EXPECT_EQ(g().datCalDate, QDate(2024, 6, 21));  // the calendar opened on the input's day
}

// Neither an empty log nor a missing file opens the window. The empty log gives a box with a
// title; the missing file gives one box naming the path it failed to open.
TEST_F(LogRange, AnEmptyLogOrAMissingOneOpensNoWindow) {
  range([](vqm::M012F&) {});
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(boxTexts(), QStringList{"ﾃﾞｰﾀはありません"});
  EXPECT_EQ(boxes.back().title, "確認[VQM]");
  QFile::remove(logPath());
  boxes.clear();
  range([](vqm::M012F&) {});
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(
      boxes[0].text.startsWith("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + logPath() + "] のｵｰﾌﾟﾝに失敗しました。 ["))
      << boxes[0].text.toStdString();
}

}  // namespace
