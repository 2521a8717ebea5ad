// The completion of a call: every table of the kind is closed (a failed close is recorded),
// the kind is marked as applied, the update file is closed; then the special-row reset.

#include "frame_fixture.h"

#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kinds.h"
#include "hierarchy_core/m200reset.h"

#include "common/slots.h"
#include "common/state.h"

#include <QDateTime>

using namespace vqm;
using namespace frametest;

namespace {

// The tables of each kind are opened through m200OpenKind, so m200Complete meets the same slots
// the branches use.
class M200CompleteTest : public FrameTest {
 protected:
  // A call of the kind with positions 0 and 1 opened.
  M200Call openCall(int kind) {
    // Starts the run mark as 50 blanks, so the position of '*' shows which kind was marked: kind k
    // at index k - 1.
    g().strRunMark = QString(50, ' ');
    M200Call call = kindCall(kind);
    m200OpenKind(call);
    EXPECT_EQ(call.lngErr, 0);
    return call;
  }
  // Opens an extra recordset so the test can check that completion closes it too.
  static void openTable(const QString& table, int rsslot, int dbslot) {
    int err = 0;
    QString msg;
    rsopen(table, rsslot, dbslot, err, false, msg);
    ASSERT_EQ(err, 0);
  }
  // Scans recordset slots 30 to 69 and the update database slot. A true result means something the
  // call opened is still open.
  static bool anyOpen() {
    for (int slot = 30; slot < 70; ++slot) {
      if (g().rsSlot[static_cast<std::size_t>(slot)].isOpen()) return true;
    }
    return g().dbSlot[slotUpdUser].isOpen();
  }
};

TEST_F(M200CompleteTest, EveryTableOfTheKindIsClosedAlsoThoseNeverOpened) {
  // Kind 6 opens positions 0 and 1 only, while the kind reaches position 6.
  M200Call call = openCall(6);
  openTable("T352", slotLearn, slotLearn);
  openTable("C254", 16, slotLink);
  m200Complete(call);
  // Closing the positions never opened fails and is recorded: one record for C253, then two for
  // each of positions 3 to 6 (update file and target), 1 + 4 × 2 = 9 records.
  QStringList expected{"1|ｸﾛｰｽﾞ|作業|C253"};
  for (int i = 3; i <= 6; ++i)
    expected << "1|ｸﾛｰｽﾞ|u.mdb|"
             << "1|ｸﾛｰｽﾞ|target|";
  EXPECT_EQ(log("I001, M010, A010, A011"), expected);
  // intSideMax is the highest position of kind 6, and the failed closes leave lngErr non-zero.
  EXPECT_EQ(call.intSideMax, 6);
  EXPECT_NE(call.lngErr, 0);
  EXPECT_FALSE(g().rsSlot[slotLearn].isOpen());
  EXPECT_FALSE(g().rsSlot[16].isOpen());
  EXPECT_FALSE(anyOpen());
  // Kind 6 is marked at index 5 even though closes failed.
  EXPECT_EQ(g().strRunMark.indexOf('*'), 5);
}

TEST_F(M200CompleteTest, TheLearningDataClosesItsOwnTargetAndSetsNoMark) {
  M200Call call = openCall(330);
  int err = 0;
  QString msg;
  // Slot 61 is already closed, so the completion's own close of T330 fails on the link file and is
  // the only record.
  rsclose(61, err, false, msg);
  m200Complete(call);
  EXPECT_EQ(log("I001, M010, A010, A011"), QStringList("1|ｸﾛｰｽﾞ|link|T330"));
  // Kind 330 leaves the run mark untouched.
  EXPECT_EQ(g().strRunMark, QString(50, ' '));
  EXPECT_FALSE(anyOpen());
}

TEST_F(M200CompleteTest, AnUnexpectedBaseMarkWarnsAndLeavesTheTwins) {
  M200Call call = openCall(2);
  // An intuser of 3 matches no case, so the completion shows two boxes, the first naming the
  // value.
  call.intuser = 3;
  m200Complete(call);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 19 (m200mnt) intuser = 3");
  EXPECT_TRUE(log().isEmpty());
  // No record is written, and kind 2 is still marked at index 1.
  EXPECT_EQ(g().strRunMark.indexOf('*'), 1);
}

// --- the special-row reset -------------------------------------------------------------

QVariant day() { return QDateTime(QDate(2024, 4, 1), QTime(0, 0)); }

// A row of T114 or T154: book first, code second, the two dates at positions 7 and 8 and M900
// last, at position 10.
QVariantList detail(int book, const QString& code, const QVariant& m900) {
  return {book,       code,  0,     QVariant(), QVariant(), QVariant(),
          QVariant(), day(), day(), QVariant(), m900};
}

class M200ResetTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // T114 rows cover heads D0, E0 and F0 of book 0 and E0 of book 1. Some have null or mark-only
    // M900.
    addRows("T114", {detail(0, "D0 00000000000000000001", "特殊製品設定=1;"),
                     detail(0, "E0 00000000000000000001", "特殊製品設定=1;代理店=data;"),
                     detail(0, "E0 00000000000000000002", QVariant()),
                     detail(0, "E0 00000000000000000003", "代理店=data;"),
                     detail(0, "F0 00000000000000000001", "特殊製品設定=1;"),
                     detail(1, "E0 00000000000000000001", "特殊製品設定=1;")});
    // In T154 the C0 row carries a further setting after the first one, and the E0 row carries
    // only the first one.
    addRows("T154", {detail(0, "C0 00000000000000000001", "歩掛年月日=20240401;x=1;"),
                     detail(0, "E0 00000000000000000001", "歩掛年月日=20240401;")});
  }
  static void addRows(const QString& table, const Rows& rows) {
    db::Recordset rs = g().dbSlot[slotStd].openRecordset(table);
    for (const QVariantList& row : rows) {
      rs.addNew();
      for (int i = 0; i < row.size(); ++i) rs.setValue(i, row[i]);
      rs.update();
    }
    rs.close();
  }
  // Reads the rows in book and code order. Only the two-character head of the code is kept, and a
  // null M900 prints as "-".
  static QStringList m900(const QString& table) {
    QStringList out;
    for (const QVariantList& row :
         g().dbSlot[slotStd]
             .query("SELECT L000, A000, M900 FROM " + table + " ORDER BY L000, A000")
             .rows) {
      out << row[0].toString() + "," + row[1].toString().left(2) + "," +
                 (row[2].isNull() ? "-" : row[2].toString());
    }
    return out;
  }
  // Builds a call whose target is the standard file. intDelHantei selects which tables the reset
  // touches.
  M200Call call(int intDelHantei) {
    M200Call c;
    c.intDelHantei = intDelHantei;
    c.intTargetSlot = slotStd;
    c.fileName = "u.mdb";
    c.intUpdSlot = slotUpdUser;
    m200FillSlots(c);
    return c;
  }
  const QStringList untouched114{"0,D0,特殊製品設定=1;",
                                 "0,E0,特殊製品設定=1;代理店=data;",
                                 "0,E0,-",
                                 "0,E0,代理店=data;",
                                 "0,F0,特殊製品設定=1;",
                                 "1,E0,特殊製品設定=1;"};
  const QStringList untouched154{"0,C0,歩掛年月日=20240401;x=1;", "0,E0,歩掛年月日=20240401;"};
};

TEST_F(M200ResetTest, RemovesTheSettingsOfTheSpecialRowsOfBookZeroOnly) {
  QStringList reset114 = untouched114;
  // With intDelHantei 1, only the first E0 row of book 0 in T114 loses its leading setting and
  // keeps the mark. D0, F0 and book 1 stay as they were.
  reset114[1] = "0,E0,代理店=data;";
  const QStringList reset154{"0,C0,x=1;", "0,E0,歩掛年月日=20240401;"};
  struct Case {
    int intDelHantei;
    QStringList t114;
    QStringList t154;
  };
  // A value of 0 touches nothing. A value of 2 resets only T154, where C0 loses its leading
  // setting while E0 keeps it. A value of 1 resets both tables.
  const Case cases[] = {
      {0, untouched114, untouched154}, {2, untouched114, reset154}, {1, reset114, reset154}};
  for (const Case& c : cases) {
    M200Call m = call(c.intDelHantei);
    m200ResetSpecialRows(m);
    EXPECT_EQ(m900("T114"), c.t114) << c.intDelHantei;
    EXPECT_EQ(m900("T154"), c.t154) << c.intDelHantei;
    // Slot 47 is closed after every case.
    EXPECT_FALSE(g().rsSlot[47].isOpen());
  }
}

TEST_F(M200ResetTest, AFailedSaveEndsTheResetAndChangesNothingMore) {
  int err = 0;
  QString msg;
  dbclose(slotStd, err, false, msg);
  // The standard file is reopened read-only, so the first save fails.
  dbopen(stdFile(), slotStd, true, err, false, msg);  // read-only
  ASSERT_EQ(err, 0);
  M200Call m = call(1);
  m200ResetSpecialRows(m);
  // The one record names T114: the reset stops there and T154 is never changed.
  EXPECT_EQ(log("I001, M010, A010, A011"), QStringList("1|変更失敗|特殊製品|T114"));
  EXPECT_EQ(m900("T114"), untouched114);
  EXPECT_EQ(m900("T154"), untouched154);
  EXPECT_FALSE(g().rsSlot[47].isOpen());
}

}  // namespace
