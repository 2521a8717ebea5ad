#pragma once

// The system-settings window "システム設定": during a unit-price revision the user takes
// candidate data sets of the new yearly files into the settings (upper grids to lower grids)
// or takes settings out again, per tab (基礎単価, 損料単価). It shows a screen it does not own:
// its opener fills the screen, restores the placement (section "Mainte.M002") and shows the
// window modally; afterwards the screen's Cancel tells whether "OK" stored the settings. The
// window saves its placement when it closes.

#include "common/vsebutton.h"
#include "syssettings/m002.h"

#include <QDialog>

#include <memory>

class QTabWidget;

namespace ui {
class Grid;
}

namespace vqm {

class M002F : public QDialog {
 public:
  explicit M002F(M002Screen& screen, QWidget* owner = nullptr);
  ~M002F() override;

  M002Screen& screen() const { return screen_; }

  // The controls under the tool's names; asking for another index raises error 340.
  ui::Grid& SS(int tab) const;     // candidates
  ui::Grid& SS0(int tab) const;    // settings
  QTabWidget& VSIT(int i) const;   // 0 upper, 1 lower
  VseButton& VSEBtn(int i) const;  // 0 OK, 1 cancel, 2 unset, 3 set marked, 5 set all

  // "OK": asks when no base candidate was taken, checks the limits and stores; the window
  // then closes with Cancel false. "ｷｬﾝｾﾙ" closes it storing nothing.
  void ok();
  void cancel();
  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The grid, of the four, whose viewport or self `watched` is; null for none.
  ui::Grid* gridOf(QObject* watched, bool viewport) const;
  void showButtons();

  M002Screen& screen_;
  struct Controls;
  std::unique_ptr<Controls> c_;
};

}  // namespace vqm
