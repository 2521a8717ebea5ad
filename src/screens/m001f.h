#pragma once

// The information window "差分情報": shows a text (the information file of an archive) or the
// table list of a data file with its applied update number. In the list the user picks tables
// (Txt11 "*" on entry), only looks, or corrects the applied update number and the tables'
// update numbers, which OK offers to save. Its opener fills it and restores its placement
// (section "Mainte.M001"); the window saves the placement when it closes. Closing it by its
// close box or Esc is a cancel: nothing is saved and no table is picked.

#include "common/vsebutton.h"
#include "screens/m001get.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QString>

#include <memory>

namespace ui {
class Grid;
}

namespace vqm {

// A read-only text box that keeps its text with its own line breaks; only the display
// converts them.
class TextBox : public QPlainTextEdit {
 public:
  explicit TextBox(QWidget* parent = nullptr);
  QString Text() const { return text_; }
  void setText(const QString& text);

 private:
  QString text_;
};

// Change bits of Lab7.
inline constexpr int kChangedApplied = 1;  // the applied update number
inline constexpr int kChangedTables = 2;   // the tables' update numbers

class M001F : public QDialog {
 public:
  explicit M001F(QWidget* parent = nullptr);
  ~M001F() override;

  // The controls under the tool's names; asking for another index raises error 340.
  TextBox& ImText(int i) const;     // 0: the text shown (hidden for table lists)
  ui::Grid& SS(int i) const;        // 0: the tables of the data file
  QSpinBox& ImNumber(int i) const;  // 0: the applied update number, 0 to 9999
  VseButton& VSEBtn(int i) const;   // 0 OK, 1 cancel
  QLabel& Label(int i) const;       // 0 "更新済差分番号", 1 the applied update number

  // Columns col to col2 of every row of SS(0), filled now or later, take no input.
  void lockColumns(int col, int col2);

  int Lab7 = 0;   // the user's changes (kChangedApplied, kChangedTables)
  int Lab10 = 0;  // the kind the listed data file was opened as
  QString Txt10;  // its path
  QString Txt11;  // "*": the user picks tables; after OK their names, blank-separated

  // The buttons: OK hands over the picked tables or offers to save the changes; cancel picks
  // nothing. Both close the window.
  void ok();
  void cancel();
  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // True while the user works in the control: the window is active and the control, or a
  // part of it, has the focus.
  bool userAt(const QWidget& control) const;

  struct Controls;
  std::unique_ptr<Controls> c_;
};

// Txt11 := the names of the selected tables in row order, separated by single blanks.
void m001sel(M001F& window);

// Saves what the user changed: the applied update number into the settings ("Mainte.LastNo")
// and the update numbers of the listed tables into their data file, all rows in one
// transaction. Failures are shown in boxes and written to the text log.
void m001put(M001F& window);

}  // namespace vqm
