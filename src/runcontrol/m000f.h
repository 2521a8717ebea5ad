#pragma once

// The main window "ﾒﾝﾃﾅﾝｽ": loaded once by the start-up, filled for the operation by the
// set-up, shown for interactive use and, hidden, the store of a run's parameters.
//
// Its controls carry the tool's names and indexes, so that every routine reaches the same
// role under the same name: for an operation code ind, ImText0(ind) is the backup folder,
// ImText1(ind) the archive name, ImText2(ind) the work folder, ImText6(ind) the copy-to
// folder, Check7(ind) "更新する", Check8(ind) "最適化する", Check9(ind) "ﾊﾞｯｸｱｯﾌﾟをとる" and
// SS(ind) the file grid, which shows the panel model's SS(ind). Asking for an element that the
// window does not have raises the old runtime's error 340, which the callers' error handling logs
// like any runtime error.

#include "common/forms.h"
#include "common/panel.h"
#include "common/vsebutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui {
class Grid;
class CommonDialog;
}  // namespace ui

namespace vqm {

// A label whose caption keeps its own line breaks (CR); only the display converts them.
class CaptionLabel : public QLabel {
 public:
  explicit CaptionLabel(const QString& caption = QString(), QWidget* parent = nullptr);
  QString Caption() const { return caption_; }
  void setCaption(const QString& caption);

 private:
  QString caption_;
};

// A panel of the window; its caption, when it has one, shows at its top, above box().
class Panel : public QFrame {
 public:
  explicit Panel(QWidget* parent = nullptr);
  QString Caption() const { return caption_->Caption(); }
  void setCaption(const QString& caption);
  QVBoxLayout& box() { return *box_; }

 private:
  CaptionLabel* caption_;
  QVBoxLayout* box_;
};

class M000F : public QWidget {
  Q_OBJECT

 public:
  explicit M000F(QWidget* parent = nullptr);
  ~M000F() override;

  // Public members, as the other routines read and write them; they are the panel model's
  // (common/panel.h), which the window's controls are bound to.
  int& Lab0;      // operation selector
  int& Lab7;      // 1 once operation 4 made its backup
  qint32& Lab10;  // first file-grid row of an unattended resume
  int& Lab12;     // start mode 0 to 4
  bool& blnUnlock;
  // Lab8 (the run number) lives in the process state: g().Lab8.

  // Form events. Load: close box off, placement, version caption, "Mainte.End" cleared.
  // Unload (by code; the close box never closes the window): placement saved, the lock row
  // "Maintenance" released unless blnUnlock, every database closed.
  void Form_Load();
  void Form_Unload();

  // Panels and page controls: VSE 0, 1, 2 (pages of VSIT(0)), 10 (left area), 11 (operation
  // band), 12 (details band), 13 (log buttons), 21 (option frame); VSE0 per operation (0, 1,
  // 2, 4, 6, 30 to 34); VSIT 0 (pages) and 1 (the その他 panels); VSEP (right column).
  Panel& VSE(int i) const;
  Panel& VSE0(int i) const;
  Panel& VSEP() const { return *vsep_; }
  QTabWidget& VSIT(int i) const;

  CaptionLabel& Label(int i) const;   // 0, 1, 2, 3, 10, 20
  QRadioButton& Option(int i) const;  // 30 to 34
  const OptionArray& Options() const { return option_; }
  QRadioButton& Option4(int i) const;  // 320, 321
  const OptionArray& Options4() const { return option4_; }
  QComboBox& Combo(int i) const;    // 20
  VseButton& VSEBtn(int i) const;   // 0 to 4, 20, 21, 30 to 32
  VseButton& VSEBtn0(int k) const;  // browse buttons: panel x 10 + field
  std::vector<VseButton*> browseButtons() const;
  QSpinBox& ImNumber(int i) const;      // 0 starts until backup, 1 generations
  QSpinBox& ImNumber10(int i) const;    // 1: number of CDs (hidden)
  QPlainTextEdit& ImText(int i) const;  // 0: the help text (read-only)
  QLineEdit& ImText0(int ind) const;    // backup folder
  QLineEdit& ImText1(int ind) const;    // backup archive name
  QLineEdit& ImText2(int ind) const;    // work folder
  QLineEdit& ImText3(int ind) const;    // restore-to folder (31)
  QLineEdit& ImText6(int ind) const;    // copy-to folder (1, 2)
  QCheckBox& Check3(int ind) const;     // 31 "ﾊﾞｯｸｱｯﾌﾟ元のﾌｫﾙﾀﾞ"
  QCheckBox& Check5(int ind) const;     // 1 "ｺﾋﾟｰする"
  QCheckBox& Check7(int ind) const;     // "更新する" (system settings)
  QCheckBox& Check8(int ind) const;     // "最適化する"
  QCheckBox& Check9(int ind) const;     // "ﾊﾞｯｸｱｯﾌﾟをとる"

  // The grids: SS(0) and the log grid SS(99) belong to the design; the set-up creates the
  // others with loadSS, hidden, on the details page (the old control array's Load). Each
  // shows and edits the panel model's sheet of its index, where the routines find the data.
  ui::Grid& SS(int i) const;
  bool hasSS(int i) const { return ss_.count(i) != 0; }
  ui::Grid& loadSS(int i);

  // The grids' popup menu (the old tool bar's band "p001"); each action is named after its
  // tool ("p001020", ..., "p001300010").
  QMenu& p001() const { return *p001_; }

  // The window's pictures by position from 1: 2 the browse buttons; 3 cut, 4 copy, 5 paste,
  // 6 clear, 7 insert rows, 8 delete rows, 10 print. A null icon for any other position.
  QIcon ImageList(int position) const;

  // The file and folder dialogs of the window; tests script them.
  ui::CommonDialog& CommonDialog() const { return *commonDialog_; }

  // The event handlers, callable as the old events were raised. Option_Click, Combo_Click
  // and SS_Change are wired to what only the user does (a click, a choice from the list, an
  // edit of a cell), never to a value set by code; Check3_Click and Check5_Click follow
  // every change of the box, as the old click did.
  void Check3_Click(int i);
  void Check5_Click(int i);
  void Option_Click(int i);
  void Combo_Click(int i);
  void SS_Change(int i, int col, int row);
  void SS_Click(int i, int col, int row);
  void SS_MouseDown(int i, int button, int shift, int x, int y);
  void SS_MouseUp(int i, int button, int shift, int x, int y);
  void ActiveBar_ToolClick(const QString& toolName);
  void VSEBtn0_MouseUp(int index, int button, int shift, int x, int y);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildLeftArea();
  void buildOperationPage();
  void buildSettingsPanels();
  void buildDetailsPage();
  void buildLogPage();
  void buildRightColumn();
  void buildPopup();
  void wireGrid(int i, ui::Grid& grid);
  // Binds the controls to the panel model; unbind lets go of it again.
  void bindPanel();
  void unbindPanel();
  void bindText(QLineEdit& edit, TextValue& value);
  void bindCheck(QAbstractButton& box, CheckValue& value);
  void bindNumber(QSpinBox& number, NumberValue& value);
  void bindCaption(CaptionLabel& label, CaptionValue& value);
  void bindList(QComboBox& combo, ListValue& value);
  int gridIndexOf(const QObject* object) const;

  std::unique_ptr<ui::CommonDialog> commonDialog_;
  Panel* vsep_ = nullptr;
  QMenu* p001_ = nullptr;
  QVBoxLayout* gridBox_ = nullptr;  // the details page's grids
  bool unloading_ = false;
  std::vector<QMetaObject::Connection> bindings_;
  std::map<const QObject*, CheckValue*> enabledOf_;

  std::map<int, Panel*> vse_;
  std::map<int, Panel*> vse0_;
  std::map<int, QTabWidget*> vsit_;
  std::map<int, CaptionLabel*> label_;
  OptionArray option_;
  OptionArray option4_;
  std::map<int, QComboBox*> combo_;
  std::map<int, VseButton*> vseBtn_;
  std::map<int, VseButton*> vseBtn0_;
  std::map<int, QSpinBox*> imNumber_;
  std::map<int, QSpinBox*> imNumber10_;
  std::map<int, QPlainTextEdit*> imText_;
  std::map<int, QLineEdit*> imText0_;
  std::map<int, QLineEdit*> imText1_;
  std::map<int, QLineEdit*> imText2_;
  std::map<int, QLineEdit*> imText3_;
  std::map<int, QLineEdit*> imText6_;
  std::map<int, QCheckBox*> check3_;
  std::map<int, QCheckBox*> check5_;
  std::map<int, QCheckBox*> check7_;
  std::map<int, QCheckBox*> check8_;
  std::map<int, QCheckBox*> check9_;
  std::map<int, ui::Grid*> ss_;
};

// The loaded main window, or nullptr before it is loaded.
M000F* mainWindow();
// The loaded main window for a routine that works on it. Asking for it never loads one: with
// none loaded it raises the old runtime's error 91, which the caller's error handling reports.
M000F& loadedM000F();
// Loads the main window (its load handler runs) and keeps it in the process state; the
// window already loaded is returned as it is.
M000F& loadM000F();
// Unloads it by code (its unload handler runs: placement, lock row, databases). The object
// itself goes when control returns to the event loop, so a handler of the window may unload
// it.
void unloadM000F();

}  // namespace vqm
