// Each page of the main window rendered offscreen: the pictures go to the test artifact
// folder for a look, and the controls that show are checked for overlaps and cut texts.

#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fil.h"
#include "runcontrol/m000opt.h"

#include "ui/grid.h"

#include "support/param_names.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using namespace vqm;
using namespace vqmtest;

namespace {

// Renders every page of the main window offscreen for each parameter value and checks the controls
// that show for overlaps and cut captions. isControl decides what counts as a control, and
// shownControls keeps the visible ones that are not inside another control. layoutFaults compares
// every pair of those controls in window coordinates and checks each label and button against the
// size it asks for. The fixture's setUp fills and shows the form, and shoot saves the picture and
// expects no faults. The test visits each page by pressing its page button, then presses it again
// to return.
bool isControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         dynamic_cast<const ui::Grid*>(w);
}

// The controls that show, leaving out the parts of a control (a spin box's editor, a grid's
// headers) and the tab bars.
std::vector<QWidget*> shownControls(QWidget& window) {
  std::vector<QWidget*> out;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // Widgets whose top-level window is another one, such as popups, are skipped because their
    // positions do not map into this window.
    if (!w->isVisible() || !isControl(w) || w->window() != &window) continue;
    bool part = false;
    // Any control or tab-bar ancestor marks the widget as a part. Without this, a spin box's own
    // editor would always intersect the spin box and be reported.
    for (QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget()) {
      if (isControl(p) || qobject_cast<QTabBar*>(p)) part = true;
    }
    if (!part) out.push_back(w);
  }
  return out;
}

QString nameOf(const QWidget* w) {
  if (const auto* l = qobject_cast<const QLabel*>(w)) return "label " + l->text();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
    return QString(w->metaObject()->className()) + " " + b->text();
  }
  return w->metaObject()->className();
}

// No two controls share a pixel, and no caption is cut.
QStringList layoutFaults(QWidget& window) {
  QStringList faults;
  const std::vector<QWidget*> controls = shownControls(window);
  // Each unordered pair is tested once (j starts at i + 1), so 4 controls give 6 comparisons.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // mapTo turns the top-left corner into window coordinates, so controls in different containers
    // share one grid.
    const QRect a(controls[i]->mapTo(&window, QPoint()), controls[i]->size());
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QRect b(controls[j]->mapTo(&window, QPoint()), controls[j]->size());
      if (a.intersects(b)) faults << nameOf(controls[i]) + " / " + nameOf(controls[j]);
    }
    const auto* label = qobject_cast<const QLabel*>(controls[i]);
    const bool wraps = label != nullptr && label->wordWrap();
    const bool captioned = label != nullptr || qobject_cast<const QAbstractButton*>(controls[i]);
    // An unwrapped caption is cut when the control is narrower than its size hint. For example, a
    // width of 80 against a hint of 95 is reported.
    if (captioned && !wraps && controls[i]->width() < controls[i]->sizeHint().width()) {
      faults << "cut: " + nameOf(controls[i]);
    }
    // A wrapped label is cut when its height is below what heightForWidth needs at its current
    // width. The message carries both figures.
    if (wraps && controls[i]->height() < label->heightForWidth(controls[i]->width())) {
      faults << "cut: " + nameOf(controls[i]) +
                    QString(" %1x%2 < %3")
                        .arg(controls[i]->width())
                        .arg(controls[i]->height())
                        .arg(label->heightForWidth(controls[i]->width()));
    }
  }
  return faults;
}

class ScreensTest : public WindowTest, public ::testing::WithParamInterface<int> {
 protected:
  M000F& setUp(int lab0) {
    createLog();
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = lab0;
    f.Lab12 = 0;
    M000Fil(QString());
    f.ImText0(0).setText("/home/user/Mainte/Back");
    f.ImText(0).setPlainText("差分更新\n\n１． [差分更新]の実行");
    f.show();
    QApplication::setActiveWindow(&f);
    return f;
  }

  void shoot(M000F& f, const QString& name) {
    const QImage image = screenshot(f, name);
    EXPECT_FALSE(image.isNull());
    // The shot must cover exactly the window's current size.
    EXPECT_EQ(image.size(), f.size());
    const QStringList faults = layoutFaults(f);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ": " << faults.join("; ").toStdString();
  }

  // The page buttons: "詳細" (2) and "ﾛｸﾞ" (3) switch to their page and back.
  static void press(M000F& f, int button) { QTest::mouseClick(&f.VSEBtn(button), Qt::LeftButton); }
};

TEST_P(ScreensTest, EveryPageRendersWithoutOverlaps) {
  const int lab0 = GetParam();
  M000F& f = setUp(lab0);
  const QString base = QStringLiteral("m000f-op%1").arg(lab0);
  if (lab0 == 3) {
    // Options 30 to 34 are each checked and applied in turn, with one picture per option.
    for (int option = 30; option <= 34; ++option) {
      f.Option(option).setChecked(true);
      m000opt(option);
      shoot(f, base + QStringLiteral("-page0-%1").arg(option));
    }
  } else {
    shoot(f, base + QStringLiteral("-page0"));
  }

  // The sheet filled next belongs to the page last shown, so lab0 3 uses sheet 34 and, for
  // example, lab0 2 uses sheet 2.
  const int grid = lab0 == 3 ? 34 : lab0;  // the grid of the option shown last
  ui::Sheet& files = g().panel.SS(grid);
  files.setMaxCols(3);
  files.setMaxRows(3);
  for (int col = 1; col <= 3; ++col) {
    // Header row 0 takes one caption per column, picked with index col - 1.
    files.SetText(col, 0, QStringList({"ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", "標準ﾃﾞｰﾀ", "ﾕｰｻﾞｰﾃﾞｰﾀ"})[col - 1]);
  }
  files.SetText(1, 1, "/home/user/Mainte/差分/0013.lzh");
  files.SetText(2, 1, "vq標準.mdb");
  press(f, 2);
  ASSERT_EQ(f.VSIT(0).currentIndex(), 1);
  shoot(f, base + QStringLiteral("-page1"));
  // The second press returns to the first page, so later steps start from there.
  press(f, 2);

  // Only the first parameter value also covers the log page and the minimum size.
  if (lab0 == 0) {
    ui::Sheet& log = g().panel.SS(99);
    log.setMaxCols(2);
    log.setMaxRows(2);
    log.SetText(1, 0, "日時");
    log.SetText(2, 0, "内容");
    log.SetText(1, 1, "2024/05/15 10:00:00");
    log.SetText(2, 1, "ｴﾗｰ発生");
    press(f, 3);
    ASSERT_EQ(f.VSIT(0).currentIndex(), 2);
    shoot(f, base + QStringLiteral("-page2"));
    press(f, 3);

    // At its minimum size the window still shows every control apart.
    f.resize(1, 1);
    shoot(f, base + QStringLiteral("-minimum"));
  }
}

// The value 3 runs last, and each instance is named from its parameter.
INSTANTIATE_TEST_SUITE_P(Operations, ScreensTest, ::testing::Values(0, 1, 2, 4, 6, 3),
                         [](const auto& info) { return "Operation" + namePart(info.param); });

}  // namespace
