#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <map>

class QAbstractButton;
class QWidget;

namespace ui {
class Sheet;
}

namespace vqm {

// A control array's element that does not exist: the runtime error 340 the tool's windows
// raise.
[[noreturn]] void noElement(int index);

template <typename T, std::size_t N>
T& element(const std::array<T*, N>& array, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N || array[index] == nullptr) {
    noElement(index);
  }
  return *array[index];
}

template <typename T>
T& element(const std::map<int, T*>& array, int index) {
  const auto found = array.find(index);
  if (found == array.end() || found->second == nullptr) noElement(index);
  return *found->second;
}

template <typename T>
T& element(std::map<int, T>& array, int index) {
  const auto found = array.find(index);
  if (found == array.end()) noElement(index);
  return found->second;
}

// The warning box: beep, warning icon, OK, title "確認". The caller goes on afterwards.
void msgwarn(const QString& text);

// The unexpected-value warning of a multi-way choice, in the tool's fixed layout.
void msgwarnSelect(const QString& module, int caseNo, const QString& routine,
                   const QString& expression, const QString& value);

// The same layout for an error code that a routine did not expect ("... erc = " + code).
void msgwarnErc(const QString& module, int caseNo, const QString& routine, qint64 erc);

// Focus colouring: white while a control has the focus (for a sheet its headings), the
// start-up's colours again when it loses it.
void focusin(QWidget& control);
void focusout(QWidget& control);

// The old input controls carried a built-in caption to hide; ours have none.
void captionhide(QWidget& form);

// An array of option buttons by index, as the windows number them.
using OptionArray = std::map<int, QAbstractButton*>;

// The index of the first button that is on; -1 when none is.
int optindex(const OptionArray& options);
// Turns on the button of index `value`; a value that is no index changes nothing.
void optset(const OptionArray& options, int value);

// Shift-click on a sheet: extends the row selection from the active row to `row` (mode 3,
// the only one). The clicked row itself is left to the sheet's own click handling; a row
// below 1 is raised to 1 in the caller's variable when the sheet was not yet selecting rows.
void hany(ui::Sheet& sheet, int mode, int& row);

// Sorts the block (col, row)-(col2, row2); keys and orders are comma lists of equal length
// (column numbers; 1 ascending, 2 descending).
void sheetsort(ui::Sheet& sheet, int col, int row, int col2, int row2, int sortby,
               const QString& keys, const QString& orders);

}  // namespace vqm
