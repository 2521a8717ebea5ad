#pragma once

// The main window's panel values, under the names the tool gives its controls, as plain
// values in the process state (g().panel). The routines read and write these; the main
// window binds its controls to them: a change of a control is written here at once, and a
// value set here is shown by its control. So a run needs no window, and no routine below the
// run control touches a widget.
//
// For an operation code ind, ImText0(ind) is the backup folder, ImText1(ind) the archive
// name, ImText2(ind) the work folder, ImText3(31) the restore-to folder, ImText6(ind) the
// copy-to folder, Check3(31) "ﾊﾞｯｸｱｯﾌﾟ元のﾌｫﾙﾀﾞ", Check5(1) "ｺﾋﾟｰする", Check7(ind) "更新する",
// Check8(ind) "最適化する", Check9(ind) "ﾊﾞｯｸｱｯﾌﾟをとる", ImNumber10(1) the number of CDs,
// Option(30 to 34) the choice of the その他 page and SS(ind) the file grid. ImNumber(0) holds
// the starts until the backup, ImNumber(1) the generations, Option4(320/321) the kind of
// deletion and Combo(20) the kind of files to delete. Asking for an element the window does
// not have raises the old runtime's error 340, as the window does.

#include "ui/sheet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace vqm {

// Who shows a value: the bound control's display, with the window that owns it.
template <typename T>
struct Shown {
  const void* owner = nullptr;
  std::function<void(const T&)> show;
};

// A text field.
class TextValue {
 public:
  QString text() const { return text_; }
  void setText(const QString& text);

  // The bound control: shows what is set here, and reports what the user or code put in it.
  Shown<QString> control;
  void fromControl(const QString& text) { text_ = text; }

 private:
  QString text_;
};

// A check box or option button: 0 off, 1 on, 2 grey (check boxes only); and whether the user
// can change it.
class CheckValue {
 public:
  struct State {
    int value = 0;
    bool enabled = true;
  };

  bool isChecked() const { return state_.value == 1; }
  int value() const { return state_.value; }
  bool isEnabled() const { return state_.enabled; }
  void setChecked(bool on) { setValue(on ? 1 : 0); }
  void setValue(int value);
  void setEnabled(bool enabled);

  Shown<State> control;
  void fromControl(const State& state) { state_ = state; }

  // Option buttons of one array: turning one on turns the others off.
  std::map<int, CheckValue>* group = nullptr;

 private:
  void changed();
  State state_;
};

// A number field; what is set is kept within its range, as the field does.
class NumberValue {
 public:
  NumberValue(int minimum, int maximum) : minimum_(minimum), maximum_(maximum) {}
  int value() const { return value_; }
  void setValue(int value);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

  Shown<int> control;
  void fromControl(int value) { value_ = value; }

 private:
  int minimum_;
  int maximum_;
  int value_ = 0;
};

// A drop-down list: its entries and the chosen one (-1 none).
class ListValue {
 public:
  struct State {
    QStringList items;
    int index = -1;
  };

  QStringList items() const { return state_.items; }
  // New entries choose the first one, as a list filled anew does.
  void setItems(const QStringList& items);
  int currentIndex() const { return state_.index; }
  // An index that is no entry chooses none.
  void setCurrentIndex(int index);
  QString currentText() const;

  Shown<State> control;
  void fromControl(const State& state) { state_ = state; }

 private:
  State state_;
};

// A label's caption, line breaks kept.
class CaptionValue {
 public:
  QString Caption() const { return caption_; }
  void setCaption(const QString& caption);

  Shown<QString> control;
  void fromControl(const QString& caption) { caption_ = caption; }

 private:
  QString caption_;
};

class PanelModel {
 public:
  PanelModel();
  PanelModel(const PanelModel&) = delete;
  PanelModel& operator=(const PanelModel&) = delete;

  int Lab0 = 0;            // operation selector (3, 5, 7: the chosen Option; -1: unattended resume)
  int Lab7 = 0;            // 1 once operation 4 made its backup
  qint32 Lab10 = 0;        // first file-grid row of an unattended resume
  int Lab12 = 0;           // start mode 0 to 4
  bool blnUnlock = false;  // unloading the window keeps the lock row "Maintenance"

  TextValue& ImText0(int ind);
  TextValue& ImText1(int ind);
  TextValue& ImText2(int ind);
  TextValue& ImText3(int ind);
  TextValue& ImText6(int ind);
  CheckValue& Check3(int ind);
  CheckValue& Check5(int ind);
  CheckValue& Check7(int ind);
  CheckValue& Check8(int ind);
  CheckValue& Check9(int ind);
  CheckValue& Option(int i);
  CheckValue& Option4(int i);
  NumberValue& ImNumber(int i);
  NumberValue& ImNumber10(int i);
  CaptionValue& Label(int i);
  ListValue& Combo(int i);

  // The grids' data: SS(0) and the log grid SS(99) belong to the window's design; the set-up
  // creates the others (loadSS; error 360 when the grid is already there). A freshly loaded
  // window starts again from the design's grids, empty (resetSS).
  ui::Sheet& SS(int i);
  bool hasSS(int i) const { return ss_.count(i) != 0; }
  ui::Sheet& loadSS(int i);
  void resetSS();

  // The index of the first Option that is on; -1 when none is.
  int optindex() const;

  // Every element, for the window that binds its controls (by kind and index).
  std::map<int, TextValue>& texts(int kind) { return texts_[kind]; }
  std::map<int, CheckValue>& checks(int kind) { return checks_[kind]; }
  std::map<int, CaptionValue>& labels() { return label_; }
  // Lets go of every control that owner bound.
  void unbind(const void* owner);

 private:
  std::map<int, std::map<int, TextValue>> texts_;  // by kind 0, 1, 2, 3, 6
  // by kind 3, 5, 7, 8, 9; Option: 30, Option4: 40
  std::map<int, std::map<int, CheckValue>> checks_;
  std::map<int, NumberValue> imNumber_;
  std::map<int, NumberValue> imNumber10_;
  std::map<int, CaptionValue> label_;
  std::map<int, ListValue> combo_;
  std::map<int, std::unique_ptr<ui::Sheet>> ss_;
};

// The kinds of PanelModel::Option and Option4 among the checks.
inline constexpr int kOptionKind = 30;
inline constexpr int kOption4Kind = 40;

// The operation a run of the window carries out: Lab0, the chosen Option (30 to 34) for 3, 5
// and 7, and 0 for an unattended resume (-1).
int runOperation(const PanelModel& panel);

// A run nobody watches: an unattended resume, a chained step or a start in mode 4.
bool unattended(const PanelModel& panel);

}  // namespace vqm
