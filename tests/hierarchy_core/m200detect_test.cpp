// Finding the kind of an update file: the walk of an all-kinds export through its kinds.

#include "frame_fixture.h"

#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200detect.h"
#include "hierarchy_core/m200kinds.h"

#include "hierarchy_parts/m200log.h"

#include "common/slots.h"
#include "common/state.h"

using namespace vqm;
using namespace frametest;

namespace {

// Runs detection as the frame does: the update file is opened read-only, and its "data" table is
// opened at position 0 of the source.
class M200DetectTest : public FrameTest {
 protected:
  // Detection as the frame runs it: "data" of the update file open in slot 40.
  M200Call detect(const QString& file, int& pos) {
    M200Call call;
    call.fileName = "全て.mdb";
    call.strSide = "ﾕｰｻﾞｰ";
    call.strDataClass = "地区ﾃﾞｰﾀ";
    call.intUpdSlot = slotUpdUser;
    call.intTargetSlot = slotUser;
    call.targetFile = userFile();
    m200FillSlots(call);
    int err = 0;
    QString msg;
    dbopen(file, slotUpdUser, true, err, false, msg);
    rsopen("data", call.rsSrc[0], slotUpdUser, err, false, msg);
    EXPECT_EQ(err, 0);
    m200Detect(call, pos);
    // Detection closes the update file before returning, on every path these tests take.
    EXPECT_FALSE(g().dbSlot[slotUpdUser].isOpen());
    return call;
  }
};

TEST_F(M200DetectTest, AnExportOfAllKindsWalksTheKindOrderOnceAndEnds) {
  // An all-kinds export of version 22, which fits the system.
  const QString file = updateFile("全て.mdb", {{"書出_全て_ﾕｰｻﾞｰ", 22}});
  QList<int> kinds;
  QStringList records;
  int pos = 0;
  // pos advances by one per call. The loop stops when it reaches 12 or falls back to 0, and the
  // cap of 20 ends it if pos never does either.
  do {
    const M200Call call = detect(file, pos);
    ASSERT_EQ(call.lngErr, 0);
    kinds << call.intla1;
    records << "0|地区ﾃﾞｰﾀ|" + m200la1(call.intla1) + "|全て.mdb||";
  } while (pos > 0 && pos < 12 && kinds.size() < 20);
  // The twelve kinds in walk order, each logged once with its label.
  EXPECT_EQ(kinds, QList<int>({1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 31, 32}));
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(log(), records);
  // Called once more, the file has no kind left.
  EXPECT_EQ(detect(file, pos).intla1, 0);
  EXPECT_EQ(pos, 0);
}

TEST_F(M200DetectTest, AnExportOfAllKindsIsCheckedAgainstTheTarget) {
  const QString file = updateFile("全て.mdb", {{"書出_全て_ﾕｰｻﾞｰ", 21}});
  // Position 4 is the fifth kind of the order, 6, and pos moves on to 5 even though the version 21
  // record makes the call fail.
  int pos = 4;
  const M200Call call = detect(file, pos);
  EXPECT_EQ(call.intla1, 6);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(call.lngErr, -1);
  EXPECT_EQ(log("I001, M010, A011, A012").last(), "1|ﾊﾞｰｼﾞｮﾝ|21|22");
}

TEST_F(M200DetectTest, AnInstalledFileWhoseDataCannotBeReadStopsTheFile) {
  // Without Data in the installed user file, the open failure is recorded against the user file.
  // Kind 2 is still reported.
  g().dbSlot[slotUser].deleteTable("Data");
  const QString file = updateFile("全て.mdb", {{"書出_損料単価_ﾕｰｻﾞｰ", 22}});
  int pos = 0;
  const M200Call call = detect(file, pos);
  EXPECT_EQ(call.intla1, 2);
  EXPECT_NE(call.lngErr, 0);
  EXPECT_EQ(log("I001, M010, A010, A011"), QStringList("1|ｵｰﾌﾟﾝ|" + userFile() + "|data"));
}

}  // namespace
