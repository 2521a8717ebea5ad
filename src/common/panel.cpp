/*
 * Holds the panel's values and passes each change to the bound control. Each value class keeps its
 * own state and hands every set to its control's show callback; fromControl writes the state back
 * without showing it again. The constructor creates exactly the elements the window has, keyed by
 * kind and index, and each accessor reaches them through element(). Option buttons of one kind
 * share a group pointer to their own map, so turning one on turns the others off. unbind drops the
 * callbacks of one window, and runOperation and unattended read Lab0 and Lab12.
 */
#include "common/panel.h"

#include "common/forms.h"

#include "text/error.h"

#include <algorithm>
#include <initializer_list>

namespace vqm {
namespace {

// operator[] default-constructs each listed index, so this serves only default-constructible
// values; NumberValue has no default constructor and uses try_emplace instead.
template <typename T>
void make(std::map<int, T>& array, std::initializer_list<int> indexes) {
  for (const int i : indexes) array[i];
}

// An unbound control has an empty function: the value is still kept, only nothing is shown.
template <typename T, typename V>
void show(const Shown<T>& control, const V& value) {
  if (control.show) control.show(value);
}

template <typename T>
void unbindAll(std::map<int, T>& array, const void* owner) {
  for (auto& [index, value] : array) {
    // Resetting clears both the owner and the show function, so a later set shows nothing.
    if (value.control.owner == owner) value.control = {};
  }
}

}  // namespace

void TextValue::setText(const QString& text) {
  text_ = text;
  show(control, text_);
}

void CheckValue::setValue(int value) {
  state_.value = value;
  changed();
  // Turning a value off, or a plain check box, ends here; siblings are set to 0, so they do not
  // recurse further.
  if (value != 1 || group == nullptr) return;
  // After its own control, so that a shown button group has already let go of the others.
  for (auto& [index, other] : *group) {
    // Skips siblings that are already off, so only the one that was on is shown again. Example:
    // turning Option(31) on with Option(30) on sets Option(30) to 0.
    if (&other != this && other.value() != 0) other.setValue(0);
  }
}

void CheckValue::setEnabled(bool enabled) {
  state_.enabled = enabled;
  changed();
}

void CheckValue::changed() { show(control, state_); }

void NumberValue::setValue(int value) {
  // For ImNumber(1) (0 to 99), setValue(150) keeps 99; fromControl does no clamping.
  value_ = std::clamp(value, minimum_, maximum_);
  show(control, value_);
}

void ListValue::setItems(const QStringList& items) {
  state_ = {items, items.isEmpty() ? -1 : 0};
  show(control, state_);
}

void ListValue::setCurrentIndex(int index) {
  // With three items, index 3 or -2 both choose none (-1).
  state_.index = index >= 0 && index < state_.items.size() ? index : -1;
  show(control, state_);
}

QString ListValue::currentText() const {
  return state_.index >= 0 ? state_.items.at(state_.index) : QString();
}

void CaptionValue::setCaption(const QString& caption) {
  caption_ = caption;
  show(control, caption_);
}

PanelModel::PanelModel() {
  make(texts_[0], {0, 1, 2, 4, 6, 30});
  make(texts_[1], {0, 1, 2, 4, 6, 30});
  make(texts_[2], {0, 2, 4, 31, 33});
  make(texts_[3], {31});
  make(texts_[6], {1, 2});
  make(checks_[3], {31});
  make(checks_[5], {1});
  make(checks_[7], {1, 2});
  make(checks_[8], {0, 1, 2, 6});
  make(checks_[9], {0, 1, 2});
  make(checks_[kOptionKind], {30, 31, 32, 33, 34});
  make(checks_[kOption4Kind], {320, 321});
  // Set after every element exists. std::map nodes do not move on insertion, and the class cannot
  // be copied, so each group pointer stays on its own map.
  for (const int kind : {kOptionKind, kOption4Kind}) {
    for (auto& [index, option] : checks_[kind]) option.group = &checks_[kind];
  }
  // Generations are numbered with two digits.
  imNumber_.try_emplace(0, 0, 99999);
  imNumber_.try_emplace(1, 0, 99);
  imNumber10_.try_emplace(1, 0, 99);
  make(label_, {0, 1, 2, 3, 10, 20});
  make(combo_, {20});
  resetSS();
}

TextValue& PanelModel::ImText0(int ind) { return element(texts_[0], ind); }
TextValue& PanelModel::ImText1(int ind) { return element(texts_[1], ind); }
TextValue& PanelModel::ImText2(int ind) { return element(texts_[2], ind); }
TextValue& PanelModel::ImText3(int ind) { return element(texts_[3], ind); }
TextValue& PanelModel::ImText6(int ind) { return element(texts_[6], ind); }
CheckValue& PanelModel::Check3(int ind) { return element(checks_[3], ind); }
CheckValue& PanelModel::Check5(int ind) { return element(checks_[5], ind); }
CheckValue& PanelModel::Check7(int ind) { return element(checks_[7], ind); }
CheckValue& PanelModel::Check8(int ind) { return element(checks_[8], ind); }
CheckValue& PanelModel::Check9(int ind) { return element(checks_[9], ind); }
CheckValue& PanelModel::Option(int i) { return element(checks_[kOptionKind], i); }
CheckValue& PanelModel::Option4(int i) { return element(checks_[kOption4Kind], i); }
NumberValue& PanelModel::ImNumber(int i) { return element(imNumber_, i); }
NumberValue& PanelModel::ImNumber10(int i) { return element(imNumber10_, i); }
CaptionValue& PanelModel::Label(int i) { return element(label_, i); }
ListValue& PanelModel::Combo(int i) { return element(combo_, i); }

ui::Sheet& PanelModel::SS(int i) { return *element(ss_, i); }

ui::Sheet& PanelModel::loadSS(int i) {
  // Loading a grid that is already there raises 360 rather than replacing it.
  if (hasSS(i))
    throw text::RuntimeError(360, QStringLiteral("オブジェクトは既に読み込まれています。"));
  return *(ss_[i] = std::make_unique<ui::Sheet>());
}

void PanelModel::resetSS() {
  // Sheets that were loaded earlier are destroyed, and references taken to them no longer point to
  // live sheets.
  ss_.clear();
  for (const int i : {0, 99}) ss_[i] = std::make_unique<ui::Sheet>();
}

int PanelModel::optindex() const {
  // Uses find because the method is const; operator[] could add a kind.
  const auto found = checks_.find(kOptionKind);
  if (found == checks_.end()) return -1;
  // The map goes in ascending index order, so when Option(31) and Option(33) are both on, 31 is
  // returned.
  for (const auto& [index, option] : found->second) {
    if (option.isChecked()) return index;
  }
  return -1;
}

void PanelModel::unbind(const void* owner) {
  for (auto& [kind, array] : texts_) unbindAll(array, owner);
  for (auto& [kind, array] : checks_) unbindAll(array, owner);
  unbindAll(imNumber_, owner);
  unbindAll(imNumber10_, owner);
  unbindAll(label_, owner);
  unbindAll(combo_, owner);
}

int runOperation(const PanelModel& panel) {
  // Lab0 5 with Option(32) on gives 32; with no Option on it gives -1.
  if (panel.Lab0 == 3 || panel.Lab0 == 5 || panel.Lab0 == 7) return panel.optindex();
  if (panel.Lab0 == -1) return 0;
  return panel.Lab0;
}

bool unattended(const PanelModel& panel) {
  return panel.Lab0 == -1 || panel.Lab12 == 2 || panel.Lab12 == 4;
}

}  // namespace vqm
