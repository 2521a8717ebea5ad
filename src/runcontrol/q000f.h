#pragma once

// The progress windows: Q000F (one progress text and a cancel button) and Q001F (with the
// status of each maintenance kind). Each runs its work itself, on activation or through
// RenzokuExec. The run-control work builds their full layout and the cancel button; this is
// what the start-up needs of them.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vqm {

class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  // intMenteMode and intRunMode are the caller's before the window loads.
  ProgressWindow(int intMenteMode, int intRunMode);

  int Flg = 0;           // non-zero while a run started by this window is under way
  int intRunMode = 0;    // 1: the window runs the DLL update
  int intMenteMode = 0;  // the operation; 1 hides the cancel button

  // Shows the window modally (above owner, when given); its activation does the work and
  // the call returns when the window has closed.
  void showModal(QWidget* owner);
  // Places the window, sets its caption and runs one maintenance run.
  void RenzokuExec();
  // Closes the window by code (the close box cannot). The window object itself is dropped by
  // whoever loaded it, once the display call has returned: never inside its own run.
  void unload();

  QLabel VSE0;  // the progress text
  QPushButton VSEBtn1;

 protected:
  virtual void activate() = 0;
  // The run of the activation: the DLL update or a maintenance run, once at a time.
  void runOnce(bool traceAround);
  // Without a screen nobody could close a window that the work left open.
  void waitWhileShown();
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QVBoxLayout layout_;
};

class Q000F final : public ProgressWindow {
  Q_OBJECT

 public:
  using ProgressWindow::ProgressWindow;

 protected:
  void activate() override;
};

class Q001F final : public ProgressWindow {
  Q_OBJECT

 public:
  using ProgressWindow::ProgressWindow;
  // Shows the window and returns once it has been hidden or unloaded.
  void EmulateModal();

 protected:
  void activate() override;
};

// Loads the edition's progress window (Q001F for editions 15 and 18, else Q000F) into
// frmProgress; a DLL update always uses Q000F.
ProgressWindow& loadProgress(int intMenteMode, int intRunMode = 0);
// The loaded progress window, or nullptr.
ProgressWindow* progressWindow();

}  // namespace vqm
