// The detail walk over the update file's detail rows of a book.

#include "detail_fixture.h"

#include "hierarchy_parts/m200mei.h"

#include "common/progress.h"
#include "common/state.h"

#include <QWidget>

using namespace vqm;
using namespace detailtest;

namespace {

// Records each setProgressText call as "panel / line" in the test's list, which must outlive the
// form. Cancel is always reported as enabled.
class RecordingProgress : public QWidget, public Progress {
 public:
  explicit RecordingProgress(QStringList& texts) : texts_(texts) {}
  void setProgressText(const QString& panel, const QString& line) override {
    texts_ << panel + " / " + line;
  }
  // The caption the walk finds when it starts.
  QString progressText() const override { return QStringLiteral("更新中"); }
  void setCancelEnabled(bool) override {}
  bool cancelEnabled() const override { return true; }
  void unload() override {}

 private:
  QStringList& texts_;
};

class WalkTest : public DetailTest {
 protected:
  // Walks book 0 by default with intmode 206.
  int walk(int kind, int inttiku = 0, int intmode = 206, qint32 book = 0) {
    return M200MntMei(kind, kTwin, kSrc, kOther, kTgt, book, inttiku, intmode);
  }
  // A QWidget cannot be built before a widget application exists, so that step comes first. The
  // form then goes into the shared state, where the walk finds it.
  void loadProgress(const QString& name) {
    vqmtest::ensureWidgetApplication();
    g().frmProgress = std::make_unique<RecordingProgress>(texts);
    g().frmProgress->setObjectName(name);
  }
  QStringList texts;
};

const QString kD = "DZ1";
const QVariant kA1 = day(2024, 4, 1);
const QVariant kA2 = day(2024, 9, 30);
const QVariant kB1 = day(2024, 10, 1);
const QVariant kB2 = day(2025, 3, 31);

// Book 1's N3 row is not walked. Codes are renumbered from 1: N1's serial 3 and its branch become
// 1 and 1-1, and N2's serial 5 becomes 2. The progress text is set once per book-0 row, three
// times in all, while N1 is copied once; a second copy of N1 would duplicate its rows.
TEST_F(WalkTest, AnOrdinaryFileHandsEachNodeOverOnce) {
  loadProgress("Q001F");
  open({{41,
         {Detail{0, code(kD, 3), "N1"}.values(), Detail{0, code(kD, 3, 1), "N1", kB1, kB2}.values(),
          Detail{0, code(kD, 5), "N2"}.values(), Detail{1, code(kD, 9), "N3"}.values()}}});
  EXPECT_EQ(walk(1), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 1) + ",N1,2024-04-01,2024-09-30,",
                                   code(kD, 1, 1) + ",N1,2024-10-01,2025-03-31,",
                                   code(kD, 2) + ",N2,2024-04-01,2024-09-30,"}));
  const QString line = " / 追加ﾃﾞｰﾀ 更新中";
  EXPECT_EQ(texts, QStringList({"更新中\n\n[N1]" + line, "更新中\n\n[N1]" + line,
                                "更新中\n\n[N2]" + line}));
}

// With the order number as the last key part, N1 is still handed over once. Its order-1 branch row
// comes along as 1-1, and N2 follows as 2.
TEST_F(WalkTest, AnIndexLongerThanTheGroupDoesNotBringTheWalkBack) {
  // Key01 with the order number after the period, as the kind-4 tables have it.
  open({{41,
         {Detail{0, code(kD, 3), "N1"}.values(),
          Detail{0, code(kD, 3, 1), "N1", kA1, kA2, kNull, 1}.values(),
          Detail{0, code(kD, 5), "N2"}.values()}}},
       true);
  EXPECT_EQ(walk(1), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 1) + ",N1,2024-04-01,2024-09-30,,0",
                                   code(kD, 1, 1) + ",N1,2024-04-01,2024-09-30,,1",
                                   code(kD, 2) + ",N2,2024-04-01,2024-09-30,,0"}));
}

// Each period of N1 is its own group, and both target rows are older, so both are replaced in
// turn. The first period deletes code 1 and copies serial 3 after the highest serial left, 2,
// which gives 3. The second deletes code 2 and gives 4.
TEST_F(WalkTest, ADifferentialFileHandsEveryPeriodOver) {
  g().blnSabunFile = 1;
  const QVariant later = day(2024, 6, 1);
  open({{41,
         {Detail{0, code(kD, 3), "N1", kA1, kA2, later}.values(),
          Detail{0, code(kD, 4), "N1", kB1, kB2, later}.values()}},
        {61,
         {Detail{0, code(kD, 1), "N1", kA1, kA2, day(2024, 1, 1)}.values(),
          Detail{0, code(kD, 2), "N1", kB1, kB2, day(2024, 1, 1)}.values()}}});
  EXPECT_EQ(walk(1), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 3) + ",N1,2024-04-01,2024-09-30,-",
                                   code(kD, 4) + ",N1,2024-10-01,2025-03-31,-"}));
}

TEST_F(WalkTest, TheRowTestDecidesWhichNodesAreHandedOver) {
  struct Case {
    const char* what;
    int kind;
    int intmode;
    QString code;
    bool inTwin;
    bool copied;
    QStringList boxes;
  };
  // A code of one character gives a blank class, which the box shows as a space.
  const QString w = "予期しない select 文です。[vqmm200] 47 (m200mntmei) strak07 = ";
  // Class Z and head H are copied, H even for kind 7. Class 0 is copied only under file kind 101.
  // Kind 8 and other letters copy nothing, with no box. Only class X and the one-character code
  // show a box.
  const Case cases[] = {
      {"class Z", 1, 206, code(kD, 3), false, true, {}},
      {"H for any kind", 7, 206, code("HZ1", 3), false, true, {}},
      {"another letter", 1, 206, code("JZ1", 3), false, false, {}},
      {"class 0 in the twin", 1, 206, code("D01", 3), true, false, {}},
      {"class 0 not in the twin", 1, 206, code("D01", 3), false, false, {}},
      {"class 0 of file kind 101", 1, 101, code("D01", 3), false, true, {}},
      {"kind 8", 8, 206, code("BZ1", 3), false, false, {}},
      {"class X", 1, 206, code("DX1", 3), false, false, {w + "X"}},
      {"one character", 1, 206, "D", false, false, {w + " "}},
  };
  for (const Case& c : cases) {
    boxes.clear();
    Content content = {{41, {Detail{0, c.code, "N1"}.values()}}};
    // The twin row is added only for the case that tests a class-0 code found in the twin.
    if (c.inTwin) content[31] = {Detail{0, c.code, "N1"}.values()};
    open(content);
    EXPECT_EQ(walk(c.kind, 0, c.intmode), 0) << c.what;
    EXPECT_EQ(!rows(61).isEmpty(), c.copied) << c.what;
    EXPECT_EQ(boxTexts(), c.boxes) << c.what;
  }
}

// Under ProKubu 3, the target's own code 3 at N9 stays. The source's code 3 is therefore copied as
// 4, while code 7, which is unused, keeps its number. Both copies get the marker from inttiku -1.
TEST_F(WalkTest, SiblingEditionsCopyTheirOwnZRowsUnderAFreeCode) {
  g().ProKubu = 3;
  open({{41,
         {Detail{0, code(kD, 3), "N1", kA1, kA2, kNull, 0, "s;"}.values(),
          Detail{0, code(kD, 7), "N1", kB1, kB2}.values()}},
        {61, {Detail{0, code(kD, 3), "N9", kA1, kA2, kNull, 0, "t;"}.values()}}});
  EXPECT_EQ(walk(1, -1), 0);
  EXPECT_EQ(rows(61), QStringList({code(kD, 3) + ",N9,2024-04-01,2024-09-30,t;",
                                   code(kD, 4) + ",N1,2024-04-01,2024-09-30,s;代理店=data;",
                                   code(kD, 7) + ",N1,2024-10-01,2025-03-31,代理店=data;"}));
}

// In edition 3, table 63's book-0 side rows of codes not in the update file go, and table 66 is
// emptied. Edition 5 keeps them all.
TEST_F(WalkTest, KindSixInASiblingEditionKeepsOnlyTheSideRowsOfTheUpdateFilesCodes) {
  const QString kept = code("BZ1", 1);
  const QString gone = code("BZ1", 2);
  const Content content = {
      {41, {Detail{0, kept, "N1"}.values()}},
      {43, {side(0, kept, 1)}},
      {63, {side(0, kept, 1), side(0, gone, 1), side(0, gone, 2), side(1, gone, 1)}},
      {66, {side(0, gone, 1, 25)}}};
  struct Case {
    int edition;
    QStringList sides;
    QStringList table6;
  };
  const Case cases[] = {
      {3, {kept + ",1,0", gone + ",1,0"}, {}},
      {5, {kept + ",1,0", gone + ",1,0", gone + ",2,0", gone + ",1,0"}, {gone + ",1,25"}}};
  for (const Case& c : cases) {
    // Each round sets the edition before opening fresh files.
    g().ProKubu = c.edition;
    open(content);
    // Book 1 is not walked: its rows stay.
    EXPECT_EQ(walk(6, 0, 206, 0), 0) << c.edition;
    EXPECT_EQ(rows(63), c.sides) << c.edition;
    EXPECT_EQ(rows(66), c.table6) << c.edition;
  }
}

// A side row that cannot be deleted is recorded once: the rows after it are still cleaned up,
// the own copy still brings the item in, and the walk's result says it failed.
TEST_F(WalkTest, ARefusedSideRowIsRecordedOnceAndTheWalkGoesOn) {
  g().ProKubu = 3;
  const QString kept = code("BZ1", 1);
  const QString refused = code("BZ1", 2);
  const QString gone = code("BZ1", 3);
  open({{41, {Detail{0, kept, "N1"}.values()}}, {63, {side(0, refused, 1), side(0, gone, 1)}}});
  // The trigger aborts only deletes of T250 rows with the refused code, so the row of the third
  // code is still deleted and this is the one failure.
  g().dbSlot[12].execute("CREATE TRIGGER refuse BEFORE DELETE ON T250 WHEN OLD.A000 = '" + refused +
                         "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // inttiku -1 gives the copied row the marker checked below. The walk still returns -1 because of
  // the refused delete.
  EXPECT_EQ(walk(6, -1), -1);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1) << records.join("\n").toStdString();
  EXPECT_TRUE(records[0].startsWith("1|削除失敗|")) << records[0].toStdString();
  EXPECT_TRUE(records[0].endsWith("|T250")) << records[0].toStdString();
  EXPECT_EQ(rows(63), QStringList(refused + ",1,0"));
  EXPECT_EQ(rows(61), QStringList(kept + ",N1,2024-04-01,2024-09-30,代理店=data;"));
  EXPECT_NE(g().intMainteErr, 0);
}

// Only N1 has a row of order number 0, so only N1 is handed over, and both its order rows arrive
// as code 1. N2's single row has order 1 and is not copied. The progress text is still set for
// each of the three rows.
TEST_F(WalkTest, TheKindFourWalkHandsOverOnlyRowsOfOrderNumberZero) {
  loadProgress("Q001F");
  open({{41,
         {Detail{0, code("PZ1", 5), "N1"}.values(),
          Detail{0, code("PZ1", 5), "N1", kA1, kA2, kNull, 1}.values(),
          Detail{0, code("PZ1", 6), "N2", kA1, kA2, kNull, 1}.values()}}},
       true);
  EXPECT_EQ(walk(4), 0);
  EXPECT_EQ(rows(61), QStringList({code("PZ1", 1) + ",N1,2024-04-01,2024-09-30,代理店=data;,0",
                                   code("PZ1", 1) + ",N1,2024-04-01,2024-09-30,-,1"}));
  EXPECT_EQ(texts, QStringList({"更新中\n\n[N1] / 更新中", "更新中\n\n[N1] / 更新中",
                                "更新中\n\n[N2] / 更新中"}));
}

// The first node's failed insert stops the walk. There is one record only, so N2 is never tried.
TEST_F(WalkTest, AFailedCopyEndsTheWalk) {
  open({{41, {Detail{0, code(kD, 3), "N1"}.values(), Detail{0, code(kD, 4), "N2"}.values()}}});
  reopenTargetReadOnly();
  EXPECT_EQ(walk(1), -1);
  EXPECT_EQ(log().size(), 1);
}

// Only book 1 has rows and book 0 is walked, so nothing is copied and no progress text is set.
TEST_F(WalkTest, ABookWithoutRowsHandsNothingOver) {
  loadProgress("Q000F");
  open({{41, {Detail{1, code(kD, 3), "N1"}.values()}}});
  EXPECT_EQ(walk(1), 0);
  EXPECT_TRUE(rows(61).isEmpty());
  EXPECT_TRUE(texts.isEmpty());
}

}  // namespace
