// Window placement and fonts: restoring inside the work area, saving (a minimised or
// maximised window keeps its last normal size), the minimum size, and the configured fonts.

#include "common/placement.h"
#include "common/registry.h"
#include "common/state.h"

#include "support/vqm_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace vqm;
using vqmtest::VqmTest;

constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;
const QString kSection = "Mainte.M000";

class PlacementTest : public VqmTest {
 protected:
  // The widgets need a widget application; this program's main does not make one.
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  void SetUp() override {
    VqmTest::SetUp();
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
    // A work area 9000 twips high and 12000 wide (600 x 800 pixels) at the screen's corner.
    g().lngWorkHeight = 9000;
    g().lngWorkWidth = 12000;
    window = std::make_unique<QWidget>();
    window->move(10, 20);
    window->resize(300, 200);
  }

  void TearDown() override {
    window.reset();
    VqmTest::TearDown();
  }

  // The placement stored for the window: state, height, width, top, left.
  void store(const QString& state, const QString& height, const QString& width, const QString& top,
             const QString& left) {
    SaveSetting("VQ", kSection, "Form.WindowState", state);
    SaveSetting("VQ", kSection, "Form.Height", height);
    SaveSetting("VQ", kSection, "Form.Width", width);
    SaveSetting("VQ", kSection, "Form.Top", top);
    SaveSetting("VQ", kSection, "Form.Left", left);
  }
  QStringList stored() const {
    QStringList values;
    for (const char* key :
         {"Form.WindowState", "Form.Height", "Form.Width", "Form.Top", "Form.Left"}) {
      values << GetSetting("VQ", kSection, key, "<none>");
    }
    return values;
  }
  // The window's placement in twips: top, left, height, width.
  std::vector<int> twips() const {
    return {window->y() * 15, window->x() * 15, window->height() * 15, window->width() * 15};
  }

  std::unique_ptr<QWidget> window;
};

TEST_F(PlacementTest, RestoredWindowsShowTheToolsIcon) {
  forml(window.get(), kSection);
  EXPECT_FALSE(window->windowIcon().pixmap(32).isNull());
  EXPECT_FALSE(windowIcon().pixmap(16).isNull());
}

TEST_F(PlacementTest, RestoredPlacementIsFittedIntoTheWorkArea) {
  struct Case {
    QStringList stored;         // height, width, top, left
    std::vector<int> expected;  // top, left, height, width
  };
  const Case cases[] = {
      // Taller than the work area: clipped to 9000, then cut to end at its bottom.
      {{"20000", "6000", "3000", "0"}, {3000, 0, 6000, 6000}},
      // Top below the middle: moved to the work area's top, then given the rest of its height.
      {{"6000", "6000", "6000", "0"}, {0, 0, 9000, 6000}},
      // Outside the work area: back to 0.
      {{"3000", "4500", "-100", "12015"}, {0, 0, 3000, 4500}},
      // Wider than fits from its left: left beyond the middle goes to the start.
      {{"3000", "9000", "0", "7000"}, {0, 0, 3000, 12000}},
      // Left before the middle stays; the width is cut.
      {{"3000", "9000", "0", "4500"}, {0, 4500, 3000, 7500}},
      // Fits as it is; values need not be whole pixels.
      {{"3007.5", "4500", "1500", "1500"}, {1500, 1500, 3015, 4500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.join(' ').toStdString());
    store("0", c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
    forml(window.get(), kSection);
    EXPECT_EQ(twips(), c.expected);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PlacementTest, WorkAreaBelowATopTaskbarMovesTheWindowToItsTop) {
  g().lngWorkTop = 600;
  g().lngWorkHeight = 8400;
  store("0", "8400", "6000", "300", "0");  // above the work area's top
  forml(window.get(), kSection);
  EXPECT_EQ(twips(), (std::vector<int>{600, 0, 7800, 6000}));
}

TEST_F(PlacementTest, MissingPlacementTakesTheWindowsOwnAndIsWrittenBack) {
  forml(window.get(), kSection);
  EXPECT_EQ(stored(), (QStringList{"0", "3000", "4500", "300", "150"}));
  EXPECT_EQ(twips(), (std::vector<int>{300, 150, 3000, 4500}));
}

TEST_F(PlacementTest, MaximisedWindowIsRestoredMaximisedWithoutFitting) {
  store("2", "20000", "6000", "6000", "0");
  forml(window.get(), kSection);
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(stored(), (QStringList{"2", "20000", "6000", "6000", "0"}));
  // Its normal place has the store's clipping only.
  window->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(twips(), (std::vector<int>{6000, 0, 9000, 6000}));

  store("1", "3000", "3000", "0", "0");
  forml(window.get(), kSection);
  EXPECT_TRUE(window->isMinimized());
}

TEST_F(PlacementTest, SavingKeepsTheLastNormalSizeOfAMinimisedOrMaximisedWindow) {
  formu(window.get(), kSection);
  EXPECT_EQ(stored(), (QStringList{"0", "3000", "4500", "300", "150"}));

  window->setWindowState(Qt::WindowMaximized);
  formu(window.get(), kSection);
  EXPECT_EQ(stored(), (QStringList{"2", "3000", "4500", "300", "150"}));

  window->setWindowState(Qt::WindowMinimized);
  formu(window.get(), kSection);
  EXPECT_EQ(stored(), (QStringList{"1", "3000", "4500", "300", "150"}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PlacementTest, PlacementThatCannotBeReadIsReportedTwiceThenWarned) {
  store("0", "高さ", "4500", "0", "0");
  forml(window.get(), kSection);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "型が一致しません。");
  EXPECT_EQ(boxes[0].style, kErrorBox);
  EXPECT_EQ(boxes[1].text, "型が一致しません。");
  EXPECT_EQ(boxes[2].text, "予期しない erc です。[vqmmodu] 1 (forml) erc = 13");
  EXPECT_EQ(boxes[2].style, ui::vbExclamation);
  EXPECT_EQ(boxes[2].title, "確認");
  // The items after the failing one were not handled.
  EXPECT_EQ(window->width(), 300);

  boxes.clear();
  store("5", "3000", "4500", "0", "0");
  forml(window.get(), kSection);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "プロパティの値が不正です。");
  EXPECT_EQ(boxes[2].text, "予期しない erc です。[vqmmodu] 1 (forml) erc = 380");
}

TEST_F(PlacementTest, WindowKeepsItsMinimumSizeInTheNormalStateOnly) {
  window->resize(100, 100);
  formminsize(window.get(), 6000, 8000);
  EXPECT_GE(window->height() * 15, 6000);
  EXPECT_GE(window->width() * 15, 8000);
  EXPECT_EQ(window->height(), 400);
  EXPECT_EQ(window->width(), 534);  // 8000 twips is 533.3 pixels

  window->resize(100, 100);
  window->setWindowState(Qt::WindowMinimized);
  formminsize(window.get(), 6000, 8000);
  EXPECT_EQ(window->size(), QSize(100, 100));
}

class FontsTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    auto* layout = new QVBoxLayout(window.get());
    toolbar = new QToolBar(window.get());
    toolbar->addAction("実行");
    layout->addWidget(toolbar);
    label = new QLabel("ﾒﾝﾃﾅﾝｽ", window.get());
    layout->addWidget(label);
    check = new QCheckBox("更新する", window.get());
    layout->addWidget(check);
    edit = new QLineEdit(window.get());
    layout->addWidget(edit);
    grid = new QTableWidget(2, 2, window.get());
    layout->addWidget(grid);
    line = new QFrame(window.get());
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    scroll = new QScrollBar(Qt::Vertical, window.get());
    layout->addWidget(scroll);
    untouched = scroll->font();
  }

  QToolBar* toolbar = nullptr;
  QLabel* label = nullptr;
  QCheckBox* check = nullptr;
  QLineEdit* edit = nullptr;
  QTableWidget* grid = nullptr;
  QFrame* line = nullptr;
  QScrollBar* scroll = nullptr;
  QFont untouched;
};

TEST_F(FontsTest, WithoutFontSettingsEveryTextIsMsGothic11AndNothingIsWritten) {
  fontsget();
  fonts(window.get());
  for (QWidget* w : std::initializer_list<QWidget*>{label, check, edit, grid, toolbar}) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_EQ(w->font().family(), "ＭＳ ゴシック");
    EXPECT_EQ(w->font().pointSize(), 11);
    EXPECT_FALSE(w->font().bold());
    EXPECT_FALSE(w->font().italic());
  }
  EXPECT_FALSE(QFile::exists(path("user/VQ.conf")));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FontsTest, ScreenAndToolbarFontsComeFromTheirOwnSettings) {
  SaveSetting("VQ", "Mainte", "FontBold", "1");
  SaveSetting("VQ", "Mainte", "FontName", "IPAGothic");
  SaveSetting("VQ", "Mainte", "FontSize", "14");
  SaveSetting("VQ", "Mainte", "ActiveBarFontItalic", "-1");
  SaveSetting("VQ", "Mainte", "ActiveBarFontSize", "9");
  fontsget();
  forml(window.get(), kSection);  // forml applies the fonts too

  for (QWidget* w : std::initializer_list<QWidget*>{label, check, edit, grid}) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_EQ(w->font().family(), "IPAGothic");
    EXPECT_EQ(w->font().pointSize(), 14);
    EXPECT_TRUE(w->font().bold());
    EXPECT_FALSE(w->font().italic());
  }
  EXPECT_EQ(toolbar->font().family(), "ＭＳ ゴシック");
  EXPECT_EQ(toolbar->font().pointSize(), 9);
  EXPECT_FALSE(toolbar->font().bold());
  EXPECT_TRUE(toolbar->font().italic());
  // Controls that show no text are left alone.
  EXPECT_EQ(scroll->font(), untouched);
  EXPECT_FALSE(line->testAttribute(Qt::WA_SetFont));
  EXPECT_FALSE(scroll->testAttribute(Qt::WA_SetFont));
}

TEST_F(FontsTest, FontSettingThatIsNoNumberStopsWithABox) {
  g().fontSettings = {"0", "0", "IPAGothic", "大きい", "0", "0", "IPAGothic", "9"};
  fonts(window.get());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "型が一致しません。");
  EXPECT_EQ(boxes[0].style, kErrorBox);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(label->testAttribute(Qt::WA_SetFont));
}

}  // namespace
