// The data-kind table: which tables a kind reads and writes, its books, and where each group
// of its recordsets is opened from.

#include "frame_fixture.h"

#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kinds.h"

#include "common/slots.h"
#include "common/state.h"

using namespace vqm;
using namespace frametest;

namespace {

TEST(M200KindsTable, NamesTheTablesAndBooksOfEachKind) {
  struct Case {
    int kind;
    int intmode;
    QString twin;  // positions 0 and 1
    QString src;
    qint32 from;
    qint32 to;
  };
  // Under mode 101, kind 1 takes the T216 pair as its twin, and it swaps under 201 and 108. Kind
  // 32 swaps between 109 and 201. The book ranges hold for every mode shown.
  const Case cases[] = {
      {1, 101, "T216,T214", "T116,T114", 0, 0},  // standard file: standard pair is the source
      {1, 201, "T116,T114", "T216,T214", 0, 0},
      {1, 108, "T116,T114", "T216,T214", 0, 0},
      {2, 101, "T126,T124", "T226,T224", 0, 0},  // never swapped
      {4, 0, "T156,T127", "T256,T227", 2, 2},
      {6, 106, "T256,T254", "T156,T154", 0, 0},
      {7, 106, "T266,T264", "T166,T164", 0, 0},
      {14, 0, "T130,T131", "T230,T231", 100000, 100000},
      {17, 109, "T230,T231", "T130,T131", 10000000, 10000000},
      {18, 0, "T230,T231", "T130,T131", 20000000, 20000000},
      {21, 101, "T214,T214", "T114,T114", 0, 0},
      {26, 0, "T154,T154", "T254,T254", 0, 0},
      {27, 0, "T400,T400", "T400,T400", 0, 0},
      {31, 108, "T280,T282", "T180,T182", 0, 0},
      {32, 109, "T280,T282", "T180,T182", 0, 0},
      {32, 201, "T180,T182", "T280,T282", 0, 0},
      {330, 0, "T330,T330", "T330,T330", 1, 2},
  };
  for (const Case& c : cases) {
    M200Call call;
    call.intla1 = c.kind;
    call.intmode = c.intmode;
    m200FillKind(call);
    // Joins positions 0 and 1 of a table list.
    const auto pair = [](const std::array<QString, 10>& list) { return list[0] + "," + list[1]; };
    EXPECT_EQ(pair(call.tblTwin), c.twin) << c.kind << " " << c.intmode;
    EXPECT_EQ(pair(call.tblSrc), c.src) << c.kind << " " << c.intmode;
    // tblOther equals tblTwin and tblTarget equals tblSrc in every case listed.
    EXPECT_EQ(call.tblOther, call.tblTwin);
    EXPECT_EQ(call.tblTarget, call.tblSrc);
    EXPECT_EQ(call.lngBookFrom, c.from) << c.kind;
    EXPECT_EQ(call.lngBookTo, c.to) << c.kind;
  }
}

class M200KindsTest : public FrameTest {
 protected:
  M200Call openCall(int kind, int intuser, const QString& name = "u.mdb") {
    // kindCall builds a call of the kind for the given update file, with intuser as its base mark.
    return kindCall(kind, name, intuser);
  }
  static bool opened(int slot) { return g().rsSlot[static_cast<std::size_t>(slot)].isOpen(); }
};

TEST_F(M200KindsTest, KindsOfAFileOfTheirOwnOpenNoOtherSide) {
  // Kinds 27 and 330 open both pairs of positions 30, 40 and 60, but not slots 50 and 51.
  for (const int kind : {27, 330}) {
    M200Call call = openCall(kind, 0, QString::number(kind) + ".mdb");
    m200OpenKind(call);
    EXPECT_EQ(call.lngErr, 0);
    for (const int slot : {30, 31, 40, 41, 60, 61}) EXPECT_TRUE(opened(slot)) << kind << slot;
    EXPECT_FALSE(opened(50));
    EXPECT_FALSE(opened(51));
  }
}

TEST_F(M200KindsTest, ABaseFileTakesItsTwinsFromTheOtherSide) {
  // The installed standard file lacks T124: only a twin from the other side can fail on it.
  M200Call call = openCall(2, -1);
  g().dbSlot[slotStd].deleteTable("T124");
  m200OpenKind(call);
  EXPECT_EQ(log("I001, M010, A010, A011"),
            QStringList({"1|ｵｰﾌﾟﾝ|other|T124", "1|ｵｰﾌﾟﾝ|other|T124"}));
  EXPECT_NE(call.lngErr, 0);
}

TEST_F(M200KindsTest, AKindOutsideTheTableWarnsAndOpensNothing) {
  // Kind 9 is not in the table: a box appears during the fill and tblSrc stays empty.
  M200Call call = openCall(9, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 3 (m200mnt) intla1 = 9");
  EXPECT_TRUE(call.tblSrc[0].isEmpty());
  m200OpenKind(call);
  // Opening with no table names fails for 8 positions, each recorded.
  EXPECT_EQ(log("M010").size(), 8);
  EXPECT_NE(call.lngErr, 0);
}

TEST_F(M200KindsTest, AnUnexpectedBaseMarkOpensNoTwin) {
  // An intuser of 3 opens no twin at slot 30, while the source at slot 40 still opens.
  M200Call call = openCall(2, 3);
  m200OpenKind(call);
  EXPECT_FALSE(opened(30));
  EXPECT_TRUE(opened(40));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 4 (m200mnt) intuser = 3");
}

}  // namespace
