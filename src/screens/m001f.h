#pragma once

// The information window "差分情報": shows a text (the information file of an archive) or the
// table list of a data file, in which the user may also pick tables. Its opener fills it and
// restores its placement (section "Mainte.M001"); the window saves the placement when it
// closes.

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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

class M001F : public QDialog {
 public:
  explicit M001F(QWidget* parent = nullptr);
  ~M001F() override;

  // The controls under the tool's names; asking for another index raises error 340.
  TextBox& ImText(int i) const;      // 0: the text shown (hidden for table lists)
  ui::Grid& SS(int i) const;         // 0: the tables of the data file
  QSpinBox& ImNumber(int i) const;   // 0: the applied update number
  QPushButton& VSEBtn(int i) const;  // 0 OK, 1 cancel
  QLabel& Label(int i) const;        // 0 "更新済差分番号", 1 the update number

  // Columns col to col2 of every row of SS(0), filled now or later, take no input.
  void lockColumns(int col, int col2);

  int Lab7 = 0;   // 1 once the user changed the update number
  QString Lab10;  // the kind of the data file shown
  QString Txt10;  // its path
  QString Txt11;  // "*": the user picks tables; after OK their names, blank-separated

  // The buttons: OK hands over the picked tables or offers to save a change; cancel picks
  // nothing. Both close the window.
  void ok();
  void cancel();

  void done(int result) override;

 private:
  struct Controls;
  std::unique_ptr<Controls> c_;
};

// Fills SS(0) of the window with the tables of the data file at path, opened as the kind that
// mode selects (-1 any kind, picking tables; 1, 2, 32, 34 by operation). err is 0 on success;
// otherwise non-zero, after a box of its own when show is set. The information screens' own
// work builds it; until then a stand-in (common/standins.h) that says so.
void m001get(M001F& window, const QString& path, int mode, int& err, bool show, QString& msg);

// Saves the changed update number of the window. A stand-in like m001get.
void m001put(M001F& window, int& err);

}  // namespace vqm
