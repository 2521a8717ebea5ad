/*
 * Restores a window's stored placement, fits it into the desktop work area, keeps it above a
 * minimum size, stores its placement again and gives its controls the suite's fonts. Placement
 * goes through registry, whose whole-section read places the window and whose write stores it. The
 * fitting and minimum checks work in twips, from the work area kept in the process state. fontsget
 * fills the process state's fontSettings from the "mainte" section, and fonts reads them from
 * there. A font that cannot be built ends in an error box rather than an exception.
 */
#include "common/placement.h"

#include "common/forms.h"
#include "common/registry.h"
#include "common/state.h"

#include "text/convert.h"
#include "text/error.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QToolBar>
#include <QWidget>

#include <cmath>

// The resources of a static library are registered by hand, once.
static void initResources() { Q_INIT_RESOURCE(vqm); }

namespace vqm {
namespace {

// Stored and work-area values are twips: pixel geometry is multiplied by 15 going out and divided
// by 15 coming back.
constexpr int kTwipsPerPixel = 15;
// The error number thrown for a font size of zero or less.
constexpr int kErrInvalidProperty = 380;

// A property the window refuses, reported as the old runtime's error.
struct Failure {
  int number;
  QString description;
};

// A font setting's key in section "mainte" and the text that stands for it when the stored value
// is empty.
struct FontKey {
  const char16_t* key;
  const char16_t* def;
};

// Entry i fills fontSettings element i, so this order must match the FontSetting enum; reordering
// either one mixes up the settings.
constexpr FontKey kFontKeys[] = {
    {u"FontBold", u"0"},
    {u"FontItalic", u"0"},
    {u"FontName", u"ＭＳ ゴシック"},
    {u"FontSize", u"11"},
    {u"ActiveBarFontBold", u"0"},
    {u"ActiveBarFontItalic", u"0"},
    {u"ActiveBarFontName", u"ＭＳ ゴシック"},
    {u"ActiveBarFontSize", u"11"},
};

// Rounds to the nearest pixel: 1000 twips / 15 = 66.67, so 67 px.
int pixels(double twips) { return qRound(twips / kTwipsPerPixel); }

// At least the given twips, in whole pixels.
int pixelsAtLeast(qint32 twips) {
  // Rounds up, so the window never ends below the minimum: 1000 twips gives 67 px (1005 twips),
  // while 990 twips gives exactly 66 px.
  return static_cast<int>(std::ceil(static_cast<double>(twips) / kTwipsPerPixel));
}

bool normalState(const QWidget& w) {
  // Minimised, maximised and full screen all count as not normal.
  return !(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// caseNo tells which caller warned: 1 is forml and 2 is formu.
void warnErc(int caseNo, const char* routine, int err) {
  msgwarn(QStringLiteral("予期しない erc です。[vqmmodu] ") + QString::number(caseNo) +
          QStringLiteral(" (") + QString::fromUtf8(routine) + QStringLiteral(") erc = ") +
          QString::number(err));
}

// One of the fitting steps: when the window reaches past the work area's extent, it moves to
// the work area's start if it lies beyond the middle or before the start, and is cut to fit.
void fit(qint64& start, qint64& extent, qint32 workExtent, qint32 workStart) {
  // The test adds start to extent and compares the sum with workExtent alone. For example, with
  // workExtent 10000 and workStart 0, start 6000 and extent 5000 give 11000: start lies beyond
  // 5000, so start becomes 0 and extent 10000.
  if (extent + start <= workExtent) return;
  // With start 3000 and extent 8000 instead, start stays 3000, as it is neither beyond the middle
  // nor before workStart, and extent is cut to 7000.
  if (start > workExtent / 2.0 || start < workStart) start = workStart;
  extent = workExtent - start;
}

QFont fontOf(const QString& bold, const QString& italic, const QString& name, const QString& size) {
  QFont font(name);
  font.setBold(text::cint(QStringView(bold)) != 0);
  font.setItalic(text::cint(QStringView(italic)) != 0);
  const int points = text::cint(QStringView(size));
  // The Failure is caught by fonts.
  if (points <= 0) throw Failure{kErrInvalidProperty, QStringLiteral("プロパティの値が不正です。")};
  font.setPointSize(points);
  return font;
}

bool isToolbar(const QWidget* w) {
  // Menu bars take the toolbar font just as toolbars do.
  return qobject_cast<const QToolBar*>(w) || qobject_cast<const QMenuBar*>(w);
}

bool insideToolbar(const QWidget* w, const QWidget* form) {
  // Walks up the ancestors, stopping before form itself. Controls inside a bar are skipped, so
  // they follow the bar's font through Qt's font inheritance.
  for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
    if (isToolbar(p)) return true;
  }
  return false;
}

// Lines, pictures, vertical scroll bars and the sheet preview show no text of their own.
bool showsNoText(const QWidget* w) {
  if (const auto* bar = qobject_cast<const QScrollBar*>(w)) {
    // Horizontal scroll bars are given the screen font.
    return bar->orientation() == Qt::Vertical;
  }
  // A label counts as a picture only while it holds a pixmap; a text label takes the font.
  if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->pixmap().isNull();
  if (qobject_cast<const QPrintPreviewWidget*>(w)) return true;
  // The exact meta-object comparison matches plain QFrame objects only, not subclasses such as
  // QLabel, so only bare frames drawn as lines are passed over.
  if (w->metaObject() == &QFrame::staticMetaObject) {
    const auto shape = static_cast<const QFrame*>(w)->frameShape();
    return shape == QFrame::HLine || shape == QFrame::VLine;
  }
  return false;
}

void failureBox(const QString& description) {
  g().boxes.beep();
  g().boxes.show(description, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認"));
}

}  // namespace

void forml(QWidget* form, const QString& section) {
  int err = 0;
  QString msg;
  QString key;
  // The empty key makes registry handle every item of the section. Reading the placement items
  // sets the window's state, size and position, each from its stored value, or from its current
  // value, which is written back, when none is stored.
  registry(form, section, key, kRegRead, err, true, msg);
  // The error is only warned about; the fonts, the icon and the fitting still follow.
  if (err != 0) warnErc(1, "forml", err);
  fonts(form);
  if (form) form->setWindowIcon(windowIcon());
  // A null form has already drawn an error from registry and is not fitted. A minimised or
  // maximised window keeps its geometry.
  if (!form || !normalState(*form)) return;
  const ProcessState& s = g();
  // Pixels go back to twips in 64 bits, so the sum that fit forms cannot overflow.
  qint64 top = qint64(form->y()) * kTwipsPerPixel;
  qint64 height = qint64(form->height()) * kTwipsPerPixel;
  qint64 left = qint64(form->x()) * kTwipsPerPixel;
  qint64 width = qint64(form->width()) * kTwipsPerPixel;
  // The height and the width are fitted independently, each against its own work-area start and
  // extent.
  fit(top, height, s.lngWorkHeight, s.lngWorkTop);
  fit(left, width, s.lngWorkWidth, s.lngWorkLeft);
  form->move(pixels(double(left)), pixels(double(top)));
  form->resize(pixels(double(width)), pixels(double(height)));
}

QIcon windowIcon() {
  // The static local runs initResources on the first call only.
  static const bool registered = (initResources(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/vqm/vqm.svg"));
}

void formu(QWidget* form, const QString& section) {
  int err = 0;
  QString msg;
  QString key;
  // For a minimised or maximised window, put writes the current state but stores the
  // already-stored size and position again.
  registry(form, section, key, kRegWrite, err, true, msg);
  if (err != 0) warnErc(2, "formu", err);
}

void formminsize(QWidget* form, qint32 minHeight, qint32 minWidth) {
  if (!form || !normalState(*form)) return;
  // Example: 400 px is 6000 twips; against a minimum of 6500, the height becomes ceil(6500/15) =
  // 434 px.
  if (qint64(form->height()) * kTwipsPerPixel < minHeight) {
    form->resize(form->width(), pixelsAtLeast(minHeight));
  }
  // The width is tested after the height resize, with a resize of its own.
  if (qint64(form->width()) * kTwipsPerPixel < minWidth) {
    form->resize(pixelsAtLeast(minWidth), form->height());
  }
}

void fonts(QWidget* form) {
  if (!form) return;
  // Start-up loads them; a window made before that (a test's, a tool's) loads them here.
  if (g().fontSettings[kFontName].isEmpty()) fontsget();
  const auto& f = g().fontSettings;
  try {
    // The screen font is built once, before the loop, so a bad screen setting changes no control.
    // A bad toolbar setting stops the loop at that bar, after earlier controls have already
    // changed.
    const QFont screen = fontOf(f[kFontBold], f[kFontItalic], f[kFontName], f[kFontSize]);
    // findChildren searches recursively, so every descendant is visited, not only direct children.
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (insideToolbar(w, form)) continue;
      if (isToolbar(w)) {
        w->setFont(fontOf(f[kBarFontBold], f[kBarFontItalic], f[kBarFontName], f[kBarFontSize]));
      } else if (!showsNoText(w)) {
        w->setFont(screen);
      }
    }
  } catch (const text::RuntimeError& e) {
    // The failure ends in a box; nothing is rethrown to the caller.
    failureBox(e.description());
  } catch (const Failure& e) {
    failureBox(e.description);
  }
}

void fontsget() {
  ProcessState& s = g();
  // Index i doubles as the FontSetting element that is filled.
  for (std::size_t i = 0; i < std::size(kFontKeys); ++i) {
    const QString value =
        GetSetting(regApp(), QStringLiteral("mainte"), QString::fromUtf16(kFontKeys[i].key));
    s.fontSettings[i] = value.isEmpty() ? QString::fromUtf16(kFontKeys[i].def) : value;
  }
}

}  // namespace vqm
