#pragma once

// The progress windows: Q000F (one progress text and a cancel button) and Q001F (the name of
// the maintenance, the state of each maintenance kind and a blinking progress line). Each
// runs its work itself, when it is activated or through RenzokuExec; long work writes its
// progress into it (setProgressText) and uses its hidden grid sprSagyo as scratch space.

#include "common/progress.h"
#include "runcontrol/m000f.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <map>

namespace ui {
class Grid;
}

namespace vqm {

// A panel of a progress window; its caption, when it has one, shows centred at its top. The
// caption is the progress text, also under the names of a label (text, setText).
class ProgressPanel : public Panel {
 public:
  using Panel::Panel;
  QString text() const { return Caption(); }
  void setText(const QString& text) { setCaption(text); }
};

class ProgressWindow : public QDialog, public Progress {
  Q_OBJECT

 public:
  // intMenteMode and intRunMode are the caller's before the window loads.
  ProgressWindow(int intMenteMode, int intRunMode);
  ~ProgressWindow() override;

  int Flg = 0;           // non-zero while a run started by this window is under way
  int intRunMode = 0;    // 1: the window runs the DLL update
  int intMenteMode = 0;  // the operation; 1 (standard revision) hides the cancel button
  // What the activation does in DLL-update mode (intRunMode 1); the start-up, which owns the
  // DLL update, sets it.
  std::function<void()> dllUpdate;

  // VSE(0) (also VSE0): the panel whose caption is the progress text (on Q001F the detail
  // pane); Q001F adds VSE(1) (the status rows) and VSE(2) (the button's band).
  ProgressPanel& VSE(int i) const;
  VseButton& VSEBtn(int i);  // 1 (also VSEBtn1): "ｷｬﾝｾﾙ"
  ui::Grid& sprSagyo() const { return *sprSagyo_; }

  ProgressPanel VSE0;
  VseButton VSEBtn1;

  // Shows the window modally (above owner, when given); its activation does the work and
  // the call returns when the window has been hidden or unloaded.
  void showModal(QWidget* owner);
  // Places the window in the bottom-right corner, sets its caption and runs one maintenance
  // run, unless a run of this window is under way.
  void RenzokuExec();
  // Closes the window by code (the close box cannot). The window object itself is dropped by
  // whoever loaded it, once the display call has returned: never inside its own run.
  void unload() override;

  // The progress interface (common/progress.h).
  void setProgressText(const QString& panel, const QString& line) override;
  QString progressText() const override { return VSE(0).text(); }
  void setCancelEnabled(bool enabled) override { VSEBtn1.setEnabled(enabled); }
  bool cancelEnabled() const override { return VSEBtn1.isEnabled(); }

  // The window's events, callable as the old events were raised.
  virtual void Form_Activate() = 0;
  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);

 protected:
  // The run of an activation: the DLL update or a maintenance run, once at a time.
  void runOnce(bool traced);
  // Pumps events until the window is hidden or gone; runsBefore is the count of runs before
  // the activation of this display.
  void waitWhileShown(int runsBefore);
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  std::map<int, ProgressPanel*> vse_;
  int runs_ = 0;  // runs this window has started and finished

 private:
  void cancelRun();

  ui::Grid* sprSagyo_ = nullptr;
};

class Q000F final : public ProgressWindow {
  Q_OBJECT

 public:
  Q000F(int intMenteMode, int intRunMode);

  void Form_Activate() override;
};

// A label that reports a click (a left-button release on it).
class ClickLabel : public CaptionLabel {
 public:
  using CaptionLabel::CaptionLabel;
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class Q001F final : public ProgressWindow {
  Q_OBJECT

 public:
  Q001F(int intMenteMode, int intRunMode);

  // Shows the window and returns once it has been hidden or unloaded.
  void EmulateModal();

  void Form_Activate() override;
  void lbl_DisChange_Click();
  bool hasStatusRows() const override { return true; }
  void markStatusRowDone(int r) override;
  void setStatusRowCount(int r, const QString& count) override;
  void Timer1_Timer();

  // The status rows r = 0 (標準改訂), 1 (単価改訂), 2 (差分改訂), 3 (地区改訂).
  QLineEdit& txtMainte(int r) const;
  QLabel& Img_Arrow(int r) const;  // pending
  QLabel& Img_Check(int r) const;  // done
  CaptionLabel& lblCnt(int r) const;
  CaptionLabel& lblMax(int r) const;
  CaptionLabel& Lbl(int i) const;  // the fixed "【", "/" and "】" of row r: 3r to 3r + 2

  CaptionLabel& lblMainteName() const { return *lblMainteName_; }
  ClickLabel& lbl_DisChange() const { return *lbl_DisChange_; }
  CaptionLabel& lbl_Progress() const { return *lbl_Progress_; }
  QTimer Timer1;

 private:
  struct StatusRow {
    QLineEdit* txtMainte = nullptr;
    QLabel* Img_Arrow = nullptr;
    QLabel* Img_Check = nullptr;
    CaptionLabel* lblCnt = nullptr;
    CaptionLabel* lblMax = nullptr;
  };

  const StatusRow& row(int r) const;
  void buildStatusPanel();
  void readMainteName();
  void readStatusRows();

  std::array<StatusRow, 4> rows_{};
  std::map<int, CaptionLabel*> lbl_;
  CaptionLabel* lblMainteName_ = nullptr;
  ClickLabel* lbl_DisChange_ = nullptr;
  CaptionLabel* lbl_Progress_ = nullptr;
};

// Loads the edition's progress window (Q001F for editions 15 and 18, else Q000F) into
// frmProgress; a DLL update always uses Q000F.
ProgressWindow& loadProgress(int intMenteMode, int intRunMode = 0);
// The loaded progress window, or nullptr.
ProgressWindow* progressWindow();

}  // namespace vqm
