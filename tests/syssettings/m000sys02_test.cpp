// Applying the system settings after a unit-price revision: the cases that end at once.

#include "syssettings/m000sys.h"

#include "common/panel.h"
#include "common/standins.h"
#include "common/state.h"

#include "sys_fixture.h"

namespace {

using vqm::g;

class Sys02Test : public systest::SysTest {
 protected:
  void SetUp() override {
    SysTest::SetUp();
    g().panel.loadSS(2).setMaxCols(4);
  }
};

TEST_F(Sys02Test, WithoutARevisionFileOrWithTheUpdateClearNothingHappens) {
  struct Case {
    int rows;
    bool update;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.rows);
    g().panel.SS(2).setMaxRows(c.rows);
    g().panel.SS(2).SetText(1, 1, c.rows > 1 ? path("2025年度基礎単価01.mdb") : "");
    g().panel.Check7(2).setChecked(c.update);

    vqm::M000Sys02(2);

    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(Sys02Test, ApplyingTheSettingsStillFailsItsStep) {
  g().panel.SS(2).setMaxRows(2);
  g().panel.SS(2).SetText(1, 1, path("2025年度基礎単価01.mdb"));
  g().panel.Check7(2).setChecked(true);

  vqm::M000Sys02(2);

  EXPECT_EQ(g().intMainteErr, vqm::kNotBuilt);
}

}  // namespace
