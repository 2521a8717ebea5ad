// The next kind of an all-kinds file and the check of its data version against the installed
// file: the kinds in their order, and a version that does not fit passes the file over.

#include "frame_fixture.h"

#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200nextkind.h"

#include "common/slots.h"
#include "common/state.h"

#include <gtest/gtest.h>

using namespace vqm;
using namespace frametest;

namespace {

const QString kNewer = "現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。";
const QString kOlder = "現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。";

struct Outcome {
  int result = 0;
  int counter = 0;
  int intuser = 0;
  int kind = 0;
  qint32 err = 0;
};

class NextKindTest : public FrameTest {
 protected:
  // The update file's "data" open in slot 40, as the hierarchy update opens it.
  void openUpdate(const std::vector<Marker>& markers, const QString& name = "基本.mdb") {
    const QString file = updateFile(name, markers);
    int err = 0;
    QString msg;
    dbopen(file, slotUpdUser, true, err, false, msg);
    rsopen("data", 40, slotUpdUser, err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
  }
  void closeUpdate() {
    int err = 0;
    QString msg;
    dbclose(slotUpdUser, err, false, msg);
  }

  Outcome next(int counter, const QString& side = "ﾕｰｻﾞｰ", int targetSlot = slotUser) {
    Outcome o;
    o.counter = counter;
    o.kind = 99;
    o.result = M200MntNextKind(40, side, o.counter, o.intuser, "基本.mdb", "追加ﾃﾞｰﾀ", o.kind,
                               "data", targetSlot, "target.mdb", o.err);
    return o;
  }
};

TEST_F(NextKindTest, TheTwelveKindsComeInTheirOrderAndThenTheFileEnds) {
  ASSERT_NO_FATAL_FAILURE(openUpdate({{"基本_ﾕｰｻﾞｰ", 22}}));
  QList<int> kinds;
  QStringList records;
  int counter = 0;
  for (int call = 1; call <= 12; ++call) {
    const int before = counter;
    Outcome o = next(before);
    counter = o.counter;
    EXPECT_EQ(counter, call);
    EXPECT_EQ(o.intuser, -1);
    EXPECT_EQ(o.kind, o.result);
    EXPECT_EQ(o.err, 0);
    kinds << o.result;
    records << "0|追加ﾃﾞｰﾀ|" + m200la1(o.result) + "|基本.mdb||";
  }
  EXPECT_EQ(kinds, QList<int>({1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 31, 32}));
  EXPECT_EQ(records.first(), "0|追加ﾃﾞｰﾀ|基礎単価|基本.mdb||");
  EXPECT_EQ(log(), records);
  EXPECT_EQ(g().intSkipFile, 0);

  // The thirteenth call: nothing is left; the counter starts over and nothing else moves.
  const Outcome end = next(12);
  EXPECT_EQ(end.result, 0);
  EXPECT_EQ(end.counter, 0);
  EXPECT_EQ(end.intuser, 0);
  EXPECT_EQ(end.kind, 99);
  EXPECT_EQ(log().size(), 12);
}

TEST_F(NextKindTest, AFileWithoutTheSidesMarkerOrACounterOutOfRangeGivesNoKind) {
  ASSERT_NO_FATAL_FAILURE(openUpdate({{"基本_標準", 22}, {"書出_全て_ﾕｰｻﾞｰ", 22}}));
  struct Case {
    QString side;
    int counter;
    int result;
    int counterAfter;
  };
  const Case cases[] = {{"ﾕｰｻﾞｰ", 0, 0, 0}, {"ﾕｰｻﾞｰ", 3, 0, 0}, {"標準", 13, 0, 0},
                        {"標準", -1, 0, 0}, {"標準", 4, 6, 5},  {"標準", 11, 32, 12}};
  for (const Case& c : cases) {
    const Outcome o = next(c.counter, c.side, slotStd);
    EXPECT_EQ(o.result, c.result) << c.side.toStdString() << c.counter;
    EXPECT_EQ(o.counter, c.counterAfter) << c.side.toStdString() << c.counter;
    EXPECT_EQ(o.intuser, c.result != 0 ? -1 : 0) << c.side.toStdString() << c.counter;
  }
  EXPECT_EQ(log(),
            QStringList({"0|追加ﾃﾞｰﾀ|単価表|基本.mdb||", "0|追加ﾃﾞｰﾀ|コード付替定義|基本.mdb||"}));
}

// A version or a marker that does not fit is recorded without a box, and the kind, though
// returned, is marked to be passed over; an installed file that cannot be read stops the file.
TEST_F(NextKindTest, TheDataVersionIsCheckedAgainstTheInstalledFile) {
  const QString kind = "0|追加ﾃﾞｰﾀ|基礎単価|基本.mdb||";
  struct Case {
    const char* name;
    int version;
    int targetSlot;
    bool unreadable;
    QStringList records;
    qint32 err;
    int skip;
  };
  const Case cases[] = {
      {"equal", 22, slotUser, false, {kind}, 0, 0},
      {"newer",
       23,
       slotUser,
       false,
       {kind, "1|ﾊﾞｰｼﾞｮﾝ|" + kNewer + "|基本.mdb|23|22", "1|ｸﾛｰｽﾞ|" + kNewer + "|target.mdb|data|"},
       -1,
       -1},
      {"older",
       21,
       slotUser,
       false,
       {kind, "1|ﾊﾞｰｼﾞｮﾝ|" + kOlder + "|基本.mdb|21|22", "1|ｸﾛｰｽﾞ|" + kOlder + "|target.mdb|data|"},
       -1,
       -1},
      {"no marker",
       22,
       slotStd,
       false,
       {kind, "1|ﾕｰｻﾞｰ|基本_ﾕｰｻﾞｰﾌｧｲﾙではありません。|target.mdb|data|",
        "1|ｸﾛｰｽﾞ||target.mdb|data|"},
       -1,
       -1},
      {"unreadable",
       22,
       slotUser,
       true,
       {kind, "1|ｵｰﾌﾟﾝ|入力テーブルまたはクエリ 'data' が見つかりません。|target.mdb|data|"},
       3078,
       0},
  };
  int n = 0;
  for (const Case& c : cases) {  // the unreadable installed file last: it loses its table
    SCOPED_TRACE(c.name);
    g().intSkipFile = 0;
    g().intMainteErr = 0;
    if (c.unreadable) g().dbSlot[slotUser].deleteTable("Data");
    ASSERT_NO_FATAL_FAILURE(openUpdate({{"基本_ﾕｰｻﾞｰ", c.version}}, QString::number(++n) + ".mdb"));
    const int before = static_cast<int>(log().size());
    const Outcome o = next(0, "ﾕｰｻﾞｰ", c.targetSlot);
    const QStringList records = log().mid(before);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(g().intSkipFile, c.skip);
    EXPECT_EQ(g().intMainteErr, c.err);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(records, c.records);
    EXPECT_FALSE(g().rsSlot[c.targetSlot].isOpen());
    closeUpdate();
  }
}

}  // namespace
