#pragma once

// The progress window as the routines reach it: long work writes its progress there, the run
// controller switches its cancel button and unloads it. The run control's progress windows
// (Q000F, Q001F) implement it; the process state holds the loaded one (frmProgress).

#include <QString>

#include <vector>

namespace vqm {

// A hidden work sheet of text cells, rows and columns counted from 1, as the window's grid
// sprSagyo offers it to long work: cells outside the rows and columns it has are not written
// and read as "".
class WorkSheet {
 public:
  static constexpr int kColumns = 7;

  int maxRows() const { return rows_; }
  // Fewer rows drop the cells beyond them; 0 empties the sheet.
  void setMaxRows(int rows);
  // The last row that holds a non-empty cell, 0 when none does.
  int dataRowCnt() const;
  // False (and nothing written) outside the sheet.
  bool setText(int column, int row, const QString& value);
  QString getText(int column, int row) const;

 private:
  static bool inside(int column, int row, int rows) {
    return column >= 1 && column <= kColumns && row >= 1 && row <= rows;
  }
  static std::size_t at(int column, int row) {
    return static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1);
  }

  int rows_ = 0;
  std::vector<QString> cells_;
};

class Progress {
 public:
  // The text of the panel VSE(0) and, on a window that has one, of its progress line
  // (lbl_Progress), which may say less.
  virtual void setProgressText(const QString& panel, const QString& line) = 0;
  // The text of the panel VSE(0) as it stands.
  virtual QString progressText() const { return QString(); }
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

  // The hidden work grid of the window; it never shows.
  WorkSheet sprSagyo;

 protected:
  ~Progress() = default;
};

// The loaded progress window, or nullptr.
Progress* progress();

// The same text for the panel and the progress line; nothing without a progress window.
void setProgressText(const QString& text);

}  // namespace vqm
