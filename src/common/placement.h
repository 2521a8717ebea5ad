#pragma once

// Window placement and fonts: every resizable window comes back where the user left it, never
// larger than the desktop work area (lngWorkHeight ..., twips) nor smaller than its minimum,
// and shows its texts in the fonts the suite's settings prescribe. A window calls forml before
// it is shown, formminsize from its resize handler and formu from its close handler.
// Positions and sizes are the window's frame position and its inner size, in twips (pixels x
// 15).

#include <QString>

class QIcon;
class QWidget;

namespace vqm {

// Elements of fontSettings, in the order fontsget reads them.
enum FontSetting : int {
  kFontBold,
  kFontItalic,
  kFontName,
  kFontSize,
  kBarFontBold,
  kBarFontItalic,
  kBarFontName,
  kBarFontSize,
};

// Restores the placement stored in section, applies the fonts and the icon and fits the window
// into the work area (a minimised or maximised window is not fitted).
void forml(QWidget* form, const QString& section);

// The tool's own window icon; the start-up gives it to the application, so that every
// window and box shows it.
QIcon windowIcon();

// Stores the placement; a minimised or maximised window keeps its last normal size stored.
void formu(QWidget* form, const QString& section);

// Keeps a window in the normal state at least this high and wide (twips).
void formminsize(QWidget* form, qint32 minHeight, qint32 minWidth);

// Applies fontSettings to every control of the window: toolbars and menu bars take the
// toolbar font, controls without text are left alone, every other control takes the screen
// font.
void fonts(QWidget* form);

// Loads fontSettings from section "mainte"; a missing or empty value takes its default,
// which is not written back.
void fontsget();

}  // namespace vqm
