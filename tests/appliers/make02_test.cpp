// The dated-group applier: for each L000 and start date of the update, the validity check,
// then the installed rows of that L000 and start date are replaced.

#include "appliers/make02.h"

#include "applier_fixture.h"

#include "common/state.h"

#include "sample/tables.h"

using namespace vqm;
using namespace appliertest;
using db::FieldType;
using sample::field;
using sample::index;

namespace {

db::TableDef datedGroups() {
  return sample::table("T122",
                       {field("L000", FieldType::Long), field("D000", FieldType::Date),
                        field("D001", FieldType::Date), field("A000", FieldType::Text, 30),
                        field("C000", FieldType::Long)},
                       {index("Key00", {"L000", "D000", "D001", "A000"})});
}

const QVariant kApr23 = day(2023, 4, 1);
const QVariant kMar24 = day(2024, 3, 31);
const QVariant kApr24 = day(2024, 4, 1);
const QVariant kSep24 = day(2024, 9, 30);
const QVariant kEnd = day(2099, 12, 31);

// incoming and target are the rows loaded before the run. rows, desc, log and err are what the run
// must leave behind. In log, {in} and {out} stand for the incoming and target file paths.
struct Case {
  const char* name;
  Rows incoming;
  Rows target;
  QStringList rows;
  QString desc;
  QStringList log;
  int err = 0;
};

class Make02Test : public ApplierTest {
 protected:
  // By default the update is number 13 against an installed 12, and code 22 is passed to make02.
  void run(const Case& c, const QString& incomingDesc = desc(13, 1),
           const QString& targetDesc = desc(12, 1), int ind = 22) {
    // restart clears the previous case's state, so several cases can run in one test without
    // leaking into each other.
    restart();
    SCOPED_TRACE(c.name);
    open(datedGroups(), incomingDesc, c.incoming, targetDesc, c.target);
    make02(0, ind);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(targetDescription(), c.desc);
    QStringList expected;
    // The paths change from run to run, so the placeholders are filled in here. l is a copy, so
    // replace leaves c.log as it was.
    for (QString l : c.log)
      expected << l.replace("{in}", incomingPath()).replace("{out}", targetPath());
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(g().intMainteErr, c.err);
  }
};

TEST_F(Make02Test, TablesThatNeedNoBlockOrAreRefused) {
  const Rows target{{0, kApr24, kEnd, "a", 1}};
  const QStringList untouched{"0,2024-04-01,2099-12-31,a,1"};
  // The target description moves from desc(12, 1) to desc(13, 1) even though no row was applied.
  run({"empty update: the number is still taken", {}, target, untouched, desc(13, 1), {}});
  run({"rows below L000 0 or before 1997 are never applied",
       {{-1, kApr24, kEnd, "neg", 9}, {0, day(1996, 12, 31), kEnd, "old", 9}},
       target,
       untouched,
       desc(13, 1),
       {}});
  // The numbers are equal (12 and 12), and kinds 2 (binary 010) and 5 (binary 101) have no bit in
  // common, so both the number record and the kind record are logged.
  run({"update number equal and kinds sharing no bit: both records, nothing changed",
       {{0, kApr24, kEnd, "a", 9}},
       target,
       untouched,
       desc(12, 5),
       {"1|差分連番|[0013.mdb]差分連番0012 [標準.mdb]差分連番0012 "
        "既に差分がかかっている為、更新の必要はありませんでした。|{in}|T122|",
        "1|更新種類|[差分ﾃﾞｰﾀ更新種類番号2] [更新先の更新種類番号5]|||"}},
      desc(12, 2), desc(12, 5));
  // An incoming 11 below the installed 12 logs only the number record; no kind record follows it.
  run({"update number lower",
       {{0, kApr24, kEnd, "a", 9}},
       target,
       untouched,
       desc(12, 1),
       {"1|差分連番|[0013.mdb]差分連番0011 [標準.mdb]差分連番0012 "
        "既に差分がかかっている為、更新の必要はありませんでした。|{in}|T122|"}},
      desc(11, 1));
  // Code 23 instead of 22 shows one message box naming the code, writes no log and leaves the rows
  // and description unchanged.
  run({"a code without a key: a warning, nothing changed",
       {{0, kApr24, kEnd, "a", 9}},
       target,
       untouched,
       desc(12, 1),
       {}},
      desc(13, 1), desc(12, 1), 23);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmsabn] 1 (make02) ind = 23");
}

TEST_F(Make02Test, ReplacesTheRowsOfEachBlocksKeyAndStartDate) {
  // The block (0, kApr24) removes both target rows with that key and start date, even the one
  // ending kSep24. The kApr23 row and the L000 5 row are kept.
  run({"the rows of the start date go whatever their end; other dates and keys stay",
       {{0, kApr24, kEnd, "a", 10}, {0, kApr24, kEnd, "b", 11}},
       {{0, kApr23, kMar24, "a", 1},
        {0, kApr24, kSep24, "z", 2},
        {0, kApr24, kEnd, "a", 3},
        {5, kApr24, kEnd, "a", 4}},
       {"0,2023-04-01,2024-03-31,a,1", "0,2024-04-01,2099-12-31,a,10",
        "0,2024-04-01,2099-12-31,b,11", "5,2024-04-01,2099-12-31,a,4"},
       desc(13, 1),
       {}});
  run({"blocks of two keys on one start date replace only their own rows",
       {{1, kApr24, kEnd, "n1", 10}, {2, kApr24, kEnd, "n2", 20}},
       {{1, kApr24, kEnd, "o1", 1}, {2, kApr24, kEnd, "o2", 2}, {3, kApr24, kEnd, "keep", 3}},
       {"1,2024-04-01,2099-12-31,n1,10", "2,2024-04-01,2099-12-31,n2,20",
        "3,2024-04-01,2099-12-31,keep,3"},
       desc(13, 1),
       {}});
  run({"rows differing only in their end date are all kept",
       {{0, kApr24, kSep24, "a", 10}, {0, kApr24, kEnd, "a", 11}},
       {},
       {"0,2024-04-01,2024-09-30,a,10", "0,2024-04-01,2099-12-31,a,11"},
       desc(13, 1),
       {}});
  run({"a period that ends the day before the new one begins does not overlap",
       {{0, kApr24, kEnd, "a", 10}},
       {{0, kApr23, kMar24, "a", 1}},
       {"0,2023-04-01,2024-03-31,a,1", "0,2024-04-01,2099-12-31,a,10"},
       desc(13, 1),
       {}});
}

TEST_F(Make02Test, AFailedValidityCheckStopsTheRunUnchanged) {
  // An end date before the start date fails with -20. The description stays desc(12, 1) and the
  // record quotes the incoming file.
  run({"inverted period",
       {{0, kApr24, kMar24, "a", 10}},
       {},
       {},
       desc(12, 1),
       {"1|運用開始日より有効終了日の方が前に設定|設定有効期間[2024/04/01～2024/03/31]|{in}|T122|"},
       -20});
  // The installed period ends on kApr24, the new start, so it overlaps it: -21. The record names
  // the target file and the A000 "a".
  run({"a period touching the new start overlaps it",
       {{0, kApr24, kEnd, "a", 10}},
       {{0, kApr23, kApr24, "a", 1}},
       {"0,2023-04-01,2024-04-01,a,1"},
       desc(12, 1),
       {"1|有効期間が重なるﾃﾞｰﾀが存在|0013.mdb:[2024/04/01～2099/12/31]\r"
        "標準.mdb:[2023/04/01～2024/04/01]|{out}|T122|a"},
       -21});
}

TEST_F(Make02Test, AFailedAdditionEndsTheBlockAndTheRun) {
  open(datedGroups(), desc(13, 1),
       {{0, kApr24, kEnd, "a", 1}, {0, kApr24, kEnd, "b", 2}, {1, kApr24, kEnd, "c", 3}},
       desc(12, 1), {});
  // With the target read-only, the first addition fails. The single record shows that the L000 1
  // block is never tried.
  reopenTargetReadOnly();
  make02(0, 22);
  // The error is -2 and no message box is shown.
  EXPECT_EQ(g().intMainteErr, -2);
  EXPECT_EQ(targetDescription(), desc(12, 1));
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|ﾚｺｰﾄﾞの追加|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T122|a")) << records[0].toStdString();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Make02Test, CancelKeepsTheBlocksDoneAndTheOldNumber) {
  open(datedGroups(), desc(13, 1), {{1, kApr24, kEnd, "n1", 10}, {2, kApr24, kEnd, "n2", 20}},
       desc(12, 1), {{1, kApr24, kEnd, "o1", 1}, {2, kApr24, kEnd, "o2", 2}});
  // The block for L000 1 is replaced and the block for L000 2 keeps its old row. The number stays
  // at 12 and no record is written.
  cancelAtYield(1);  // pressed while the first block is shown
  make02(0, 22);
  EXPECT_EQ(rows(), (QStringList{"1,2024-04-01,2099-12-31,n1,10", "2,2024-04-01,2099-12-31,o2,2"}));
  EXPECT_EQ(targetDescription(), desc(12, 1));
  EXPECT_TRUE(log().isEmpty());
}

}  // namespace
