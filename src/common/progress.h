#pragma once

// The progress window as the routines reach it: long work writes its progress there, the run
// controller switches its cancel button and unloads it. The run control's progress windows
// (Q000F, Q001F) implement it; the process state holds the loaded one (frmProgress).

#include <QString>

namespace vqm {

class Progress {
 public:
  // The text of the panel VSE(0) and, on a window that has one, of its progress line
  // (lbl_Progress), which may say less.
  virtual void setProgressText(const QString& panel, const QString& line) = 0;
  // The cancel button VSEBtn(1).
  virtual void setCancelEnabled(bool enabled) = 0;
  virtual bool cancelEnabled() const = 0;
  // Closes the window by code; whoever loaded it drops it afterwards.
  virtual void unload() = 0;
  // The status rows of Q001F (0 標準改訂, 1 単価改訂, 2 差分改訂, 3 地区改訂): whether the
  // window has them, and marking one done (its arrow goes, its check shows).
  virtual bool hasStatusRows() const { return false; }
  virtual void markStatusRowDone(int /*row*/) {}
  // The counter of a status row (lblCnt): the grid row being worked on.
  virtual void setStatusRowCount(int /*row*/, const QString& /*count*/) {}

 protected:
  ~Progress() = default;
};

// The loaded progress window, or nullptr.
Progress* progress();

// The same text for the panel and the progress line; nothing without a progress window.
void setProgressText(const QString& text);

}  // namespace vqm
