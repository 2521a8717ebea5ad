// The screen check and the edition's name, which the start-up settles before anything else.

#include "common/state.h"
#include "startup/main.h"

#include "support/vqm_test.h"

using namespace vqm;
using namespace vqmtest;

namespace {

class StartupValuesTest : public VqmTest {};

TEST_F(StartupValuesTest, ScreenCheckRefusesOnly640By480And640By400) {
  struct Case {
    QSize size;
    int result;
  };
  for (const Case& c : {Case{{640, 480}, -1}, Case{{640, 400}, -1}, Case{{800, 600}, 0},
                        Case{{480, 640}, 0}, Case{{640, 481}, 0}, Case{{0, 0}, 0}}) {
    EXPECT_EQ(screenchk(os::ScreenInfo{QRect(QPoint(0, 0), c.size), QRect()}), c.result)
        << c.size.width() << "x" << c.size.height();
  }
}

TEST_F(StartupValuesTest, ScreenCheckRecordsTheWorkAreaInTwipsEitherWay) {
  screenchk(os::ScreenInfo{QRect(0, 0, 640, 480), QRect(10, 24, 630, 420)});
  EXPECT_EQ(g().lngWorkLeft, 150);
  EXPECT_EQ(g().lngWorkTop, 360);
  EXPECT_EQ(g().lngWorkWidth, 9450);
  EXPECT_EQ(g().lngWorkHeight, 6300);
}

TEST_F(StartupValuesTest, EditionNameEndsInTheRegistrySuffix) {
  g().strRegSuffix = "2";
  g().ProKubu = 0;
  EXPECT_EQ(oemnameget(), "ハルヴェン2");
  g().ProKubu = 15;
  EXPECT_EQ(oemnameget(), "ミルファⅡ2");
  // Editions without a name of their own take the product's.
  for (int edition : {1, 2, 4, 5, 8, 11, 12, 20}) {
    g().ProKubu = edition;
    EXPECT_EQ(oemnameget(), "ハルヴェン2") << edition;
  }
}

}  // namespace
