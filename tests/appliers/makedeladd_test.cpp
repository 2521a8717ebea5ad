// The delete-and-add applier: every L000 group the update carries replaces the installed one.

#include "appliers/makedeladd.h"

#include "applier_fixture.h"

#include "common/state.h"

#include "sample/tables.h"

using namespace vqm;
using namespace appliertest;

namespace {

// The default period, which line's default date strings render.
const QVariant kFrom = day(2020, 4, 1);
const QVariant kTo = day(2099, 12, 31);

// Values in column order L000, L001, D000, D001, A010, then 0; line renders the same order.
QVariantList row(int l000, int l001, const char* a010, QVariant d000 = kFrom, QVariant d001 = kTo) {
  return {l000, l001, d000, d001, a010, 0};
}

QString line(int l000, int l001, const char* a010, const char* d000 = "2020-04-01",
             const char* d001 = "2099-12-31") {
  // The multi-argument arg fills %3, %4 and %5 with d000, d001 and a010, keeping column order.
  return QString("%1,%2,%3,%4,%5,0").arg(l000).arg(l001).arg(d000, d001, a010);
}

// {in} is replaced with incomingPath() for each case; the lower-number case rewrites the first
// number to 0011.
const QString kSerial = QStringLiteral(
    "1|差分連番|[0013.mdb]差分連番0012 [標準.mdb]差分連番0012 "
    "既に差分がかかっている為、更新の必要はありませんでした。|{in}|T116|");

struct Case {
  const char* name;
  QString incomingDesc;
  QString targetDesc;
  Rows incoming;
  Rows target;
  QStringList rows;
  QString desc;
  QString updTables;
  QStringList log;
  int err = 0;
};

class MakeDelAddTest : public ApplierTest {
 protected:
  void openGroups(const Rows& incoming, const Rows& target) {
    // Both sides use the T116 group table, with default descriptions desc(13, 1) and desc(12, 1).
    open(sample::groupTableDef("T116"), desc(13, 1), incoming, desc(12, 1), target);
  }
};

TEST_F(MakeDelAddTest, ReplacesEachIncomingGroupWhole) {
  const Rows five{row(1, 1, "o1"), row(1, 2, "o2"), row(1, 3, "o3"),
                  row(1, 4, "o4"), row(1, 5, "o5"), row(2, 1, "keep")};
  // The update goes through only when the incoming first desc argument exceeds the target's and
  // the second arguments share a bit, e.g. 3 & 6 = 2. Otherwise a serial or kind record is logged,
  // e.g. for 2 & 5 = 0. A successful update pairs the incoming first argument with the target's
  // second: desc(13, 3) over desc(12, 6) gives desc(13, 6).
  const Case cases[] = {
      {"three rows replace five; a group the update lacks stays",
       desc(13, 3),
       desc(12, 6),
       {row(1, 1, "n1"), row(1, 2, "n2"), row(1, 7, "n7")},
       five,
       {line(1, 1, "n1"), line(1, 2, "n2"), line(1, 7, "n7"), line(2, 1, "keep")},
       desc(13, 6),
       "T116",
       {}},
      {"a group the target lacks is added",
       desc(13, 1),
       desc(12, 1),
       {row(3, 1, "n")},
       {row(2, 1, "keep")},
       {line(2, 1, "keep"), line(3, 1, "n")},
       desc(13, 1),
       "T116",
       {}},
      {"rows sorting low in the later key fields go with their group",
       desc(13, 1),
       desc(12, 1),
       {row(1, 1, "n")},
       {row(1, -5, "low"), row(1, 0, "early", day(1990, 1, 1), day(1995, 3, 31)), row(1, 1, "o")},
       {line(1, 1, "n")},
       desc(13, 1),
       "T116",
       {}},
      {"rows differing only in their dates are all added",
       desc(13, 1),
       desc(12, 1),
       {row(1, 1, "old", day(2020, 4, 1), day(2021, 3, 31)),
        row(1, 1, "new", day(2021, 4, 1), kTo)},
       {row(1, 1, "o")},
       {line(1, 1, "old", "2020-04-01", "2021-03-31"),
        line(1, 1, "new", "2021-04-01", "2099-12-31")},
       desc(13, 1),
       "T116",
       {}},
      {"only negative groups: nothing changes, the table is not listed",
       desc(13, 1),
       desc(12, 1),
       {row(-1, 1, "n")},
       {row(1, 1, "o")},
       {line(1, 1, "o")},
       desc(12, 1),
       "",
       {}},
      {"update number equal and kinds sharing no bit: both records",
       desc(12, 2),
       desc(12, 5),
       {row(1, 1, "n")},
       {row(1, 1, "o")},
       {line(1, 1, "o")},
       desc(12, 5),
       "",
       {kSerial, "1|更新種類|[差分ﾃﾞｰﾀ更新種類番号2] [更新先の更新種類番号5]|||"}},
      {"update number lower",
       desc(11, 1),
       desc(12, 1),
       {row(1, 1, "n")},
       {row(1, 1, "o")},
       {line(1, 1, "o")},
       desc(12, 1),
       "",
       {QString(kSerial).replace("差分連番0012 [", "差分連番0011 [")}},
      {"update number higher, kinds sharing no bit",
       desc(13, 2),
       desc(12, 5),
       {row(1, 1, "n")},
       {row(1, 1, "o")},
       {line(1, 1, "o")},
       desc(12, 5),
       "",
       {"1|更新種類|[差分ﾃﾞｰﾀ更新種類番号2] [更新先の更新種類番号5]|||"}},
      {"a target kind that is no number: a runtime error, then the kind record",
       desc(13, 1),
       "0012          表",
       {row(1, 1, "n")},
       {row(1, 1, "o")},
       {line(1, 1, "o")},
       "0012          表",
       "",
       {"1|ﾌｧｲﾙ操作|ｺｰﾄﾞ=13 内容=型が一致しません。|||",
        "1|更新種類|[差分ﾃﾞｰﾀ更新種類番号1] [更新先の更新種類番号0]|||"},
       13},
      {"the same after a failed serial test: three records, the error among them",
       desc(12, 1),
       "0012          表",
       {row(1, 1, "n")},
       {row(1, 1, "o")},
       {line(1, 1, "o")},
       "0012          表",
       "",
       {kSerial, "1|ﾌｧｲﾙ操作|ｺｰﾄﾞ=13 内容=型が一致しません。|||",
        "1|更新種類|[差分ﾃﾞｰﾀ更新種類番号1] [更新先の更新種類番号0]|||"},
       13},
  };
  for (const Case& c : cases) {
    // Resets the fixture so each case starts with an empty log, no boxes and intMainteErr 0.
    restart();
    SCOPED_TRACE(c.name);
    open(sample::groupTableDef("T116"), c.incomingDesc, c.incoming, c.targetDesc, c.target);
    makedeladd(0, 16);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(targetDescription(), c.desc);
    EXPECT_EQ(g().strUpdTables, c.updTables);
    QStringList expected;
    // l is a copy, so replace leaves the case's log intact.
    for (QString l : c.log) expected << l.replace("{in}", incomingPath());
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(g().intMainteErr, c.err);
  }
}

TEST_F(MakeDelAddTest, ListsTheTableOnceAmongOthersAndShowsTheHeaderOnce) {
  loadProgress();
  // A table already listed makes the appended name follow a ':' separator.
  g().strUpdTables = "T126";
  openGroups({row(1, 1, "n"), row(2, 1, "m")}, {});
  makedeladd(0, 16);
  EXPECT_EQ(g().strUpdTables, "T126:T116");
  // Two groups are written, yet the header appears once.
  EXPECT_EQ(progressTexts, QStringList{"更新中...\r0013.mdb[T116] → 標準.mdb[T116] / 更新中..."});
}

TEST_F(MakeDelAddTest, CancelBetweenGroupsKeepsTheDoneGroupsAndTheOldNumber) {
  openGroups({row(1, 1, "n1"), row(2, 1, "n2")}, {row(1, 1, "o1"), row(2, 1, "o2")});
  cancelAtYield(1);  // the yield after the first group
  makedeladd(0, 16);
  // Group 1 is replaced and group 2 keeps its old row; the description keeps the old number and
  // nothing is logged.
  EXPECT_EQ(rows(), (QStringList{line(1, 1, "n1"), line(2, 1, "o2")}));
  EXPECT_EQ(targetDescription(), desc(12, 1));
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(MakeDelAddTest, AFailedDeletionStopsBeforeTheGroupIsAddedAndShowsNoBox) {
  openGroups({row(1, 1, "n1"), row(2, 1, "n2")}, {row(1, 1, "o1")});
  // Group 1 has a target row to delete, so the read-only target fails on the deletion; group 2 is
  // never reached.
  reopenTargetReadOnly();
  makedeladd(0, 16);
  EXPECT_EQ(g().intMainteErr, -4);
  EXPECT_EQ(rows(), QStringList{line(1, 1, "o1")});
  EXPECT_EQ(targetDescription(), desc(12, 1));
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|ﾚｺｰﾄﾞの削除|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T116|1")) << records[0].toStdString();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MakeDelAddTest, AFailedAdditionShowsItsBoxOnlyWhenSomeoneCanAnswer) {
  // 0 runs attended, -1 as an unattended resume.
  for (const int lab0 : {0, -1}) {
    restart();
    SCOPED_TRACE(lab0);
    g().panel.Lab0 = lab0;  // -1: an unattended resume
    // The target is empty, so no deletion precedes the first addition, which fails with -2 and
    // leaves no rows.
    openGroups({row(1, 1, "n1"), row(1, 2, "n2"), row(2, 1, "n3")}, {});
    reopenTargetReadOnly();
    makedeladd(0, 16);
    EXPECT_EQ(g().intMainteErr, -2);
    EXPECT_TRUE(rows().isEmpty());
    const QStringList records = log();
    ASSERT_EQ(records.size(), 1);  // the walk ends after the failed row
    EXPECT_TRUE(records[0].startsWith("1|ﾚｺｰﾄﾞの追加|")) << records[0].toStdString();
    EXPECT_TRUE(records[0].endsWith("|" + targetPath() + "|T116|1")) << records[0].toStdString();
    EXPECT_EQ(boxes.size(), lab0 == -1 ? 0u : 1u);
  }
}

}  // namespace
