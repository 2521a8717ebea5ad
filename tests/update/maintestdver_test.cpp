// The admission of a standard revision over the installed standard data file.

#include "datafiles_fixture.h"

#include "common/state.h"
#include "update/maintestdver.h"

#include <QRegularExpression>

using namespace vqm;

namespace {

class MaintestdverTest : public updatetest::DataFilesTest {
 protected:
  // Installed data version 22; tables at update numbers 12 and 10, and tables that never count.
  QString standard(std::vector<updatetest::Marker> markers = {{"基本_標準", 22}}) {
    return dataFile("data/std.mdb", "B", markers,
                    {{"T114", "0012      0001 単価表"},
                     {"T116", "0010      0001 労務単価"},
                     {"T130", "abcd      0001 機械損料"},
                     {"T154", "12"},
                     {"Datax", "9999"},
                     {"Lockx", "9999"},
                     {"MSysOwn", "9999"}});
  }
};

TEST_F(MaintestdverTest, RefusesWhatTheInstalledDataIsAlreadyAsNewAs) {
  struct Case {
    qint32 data;
    qint32 table;
    bool admitted;
    const char* record;  // "" none
  } const cases[] = {
      {22, 13, true, ""},  // equal data versions: the tables decide
      {23, 13, true, ""},
      {21, 99, false, "1||DATA|VQ標準|先の方が新しいDATAﾊﾞｰｼﾞｮﾝなので標準改訂しない(22 >= 21)|0"},
      {22, 12, false, "1||T114|VQ標準|先の方が新しいﾃｰﾌﾞﾙﾊﾞｰｼﾞｮﾝなので標準改訂しない(12 >= 12)|0"},
      {22, 11, false, "1||T114|VQ標準|先の方が新しいﾃｰﾌﾞﾙﾊﾞｰｼﾞｮﾝなので標準改訂しない(12 >= 11)|0"},
      // Only the first refusing table is recorded, here T114 before T116 and T154.
      {22, 0, false, "1||T114|VQ標準|先の方が新しいﾃｰﾌﾞﾙﾊﾞｰｼﾞｮﾝなので標準改訂しない(12 >= 0)|0"},
  };
  const QString file = standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.data) + "/" + std::to_string(c.table));
    g().Lab8 += 1;
    g().intMainteErr = 5;
    EXPECT_EQ(maintestdver(file, c.data, c.table), c.admitted);
    const QStringList written = records().filter(QRegularExpression("^1\\|"));
    if (*c.record) {
      ASSERT_FALSE(written.isEmpty());
      EXPECT_EQ(written.last(), c.record);
      EXPECT_EQ(g().intMainteErr, 0);
    }
    EXPECT_FALSE(g().dbSlot[0].isSet());
  }
  EXPECT_EQ(records().size(), 4);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MaintestdverTest, WithoutItsMarkerRowTheInstalledDataVersionIsZero) {
  const QString file = standard({{"基本_ﾕｰｻﾞｰ", 99}});
  EXPECT_TRUE(maintestdver(file, 0, 13));
  EXPECT_TRUE(records().isEmpty());
}

TEST_F(MaintestdverTest, AFileThatCannotBeCheckedIsRefusedWithABox) {
  EXPECT_FALSE(maintestdver(path("data/missing.mdb"), 99, 99));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_TRUE(boxes[0].text.startsWith("3024:"));
  EXPECT_EQ(beeps(), 1);

  const QString wrong = dataFile("data/wrong.mdb", "other", {{"基本_標準", 1}});
  EXPECT_FALSE(maintestdver(wrong, 99, 99));
  EXPECT_TRUE(boxes.back().text.startsWith("3031:"));
  EXPECT_TRUE(records().isEmpty());
  EXPECT_FALSE(g().dbSlot[0].isSet());
}

// Called before a run has opened the log: the refusal is not written, the answer stands.
TEST_F(MaintestdverTest, ARefusalWithoutAnOpenLogStillRefuses) {
  const QString file = standard();
  g().rsSlot[19].close();
  EXPECT_FALSE(maintestdver(file, 21, 99));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
