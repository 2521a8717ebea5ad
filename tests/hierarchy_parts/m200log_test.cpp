// The hierarchy maintenance's log records and the names of its data kinds.

#include "hierarchy_parts/m200log.h"

#include "common/state.h"

#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

using namespace vqm;
using namespace vqmtest;

namespace {

class M200LogTest : public VqmTest {
 protected:
  // The passwords file goes to the app path before the fresh log database that logRecords reads is
  // opened.
  void SetUp() override {
    VqmTest::SetUp();
    writePasswords(appPath());
    ASSERT_NO_FATAL_FAILURE(openNewLog(path("Vqm.Mdb")));
  }
};

TEST_F(M200LogTest, AFailureCodeBecomesTheRunsErrorAndASuccessNeverClearsIt) {
  struct Case {
    int code;
    int errBefore;
    int result;
    int errAfter;
    QString record;
  };
  // For -36 with no earlier error, the call returns -1, intMainteErr becomes -36 and I001 is 1. A
  // code of 0 returns 0 and leaves an earlier -5 in place.
  const Case cases[] = {{0, 0, 0, 0, "6|0|a|b|c|w|m"},
                        {0, -5, 0, -5, "6|0|a|b|c|w|m"},
                        {-1, 0, -1, -1, "6|1|a|b|c|w|m"},
                        {-36, 0, -1, -36, "6|1|a|b|c|w|m"}};
  for (const Case& c : cases) {
    g().intMainteErr = c.errBefore;
    EXPECT_EQ(M200Log(c.code, "a", "b", "c", "w", "m"), c.result) << c.code;
    EXPECT_EQ(g().intMainteErr, c.errAfter) << c.code;
    EXPECT_EQ(logRecords("I000, I001, A010, A011, A012, M010, M011").last(), c.record) << c.code;
  }
}

TEST_F(M200LogTest, KindNamesAndTheWarningForACodeWithoutOne) {
  EXPECT_EQ(m200la1(101), "基礎単価");
  EXPECT_EQ(m200la1(110), "出力帳票");
  EXPECT_EQ(m200la1(330), "学習情報");
  EXPECT_TRUE(boxes.empty());
  // Codes 5 and 0 name no kind; each gives an empty name and one warning box naming the code.
  EXPECT_EQ(m200la1(5), "");
  EXPECT_EQ(m200la1(0), "");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm200] 23 (m200la1) intla1 = 5");
  EXPECT_EQ(boxes[1].text, "予期しない select 文です。[vqmm200] 23 (m200la1) intla1 = 0");
}

}  // namespace
