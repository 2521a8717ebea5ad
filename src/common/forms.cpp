/*
 * Shared window helpers: warning boxes that report an unexpected value in one fixed line, focus
 * colouring that switches a control between white and the start-up's colours, option buttons kept
 * as index maps, and two sheet operations, extending a shift-click selection and sorting a block
 * by comma-listed keys. Every warning helper ends in msgwarn, which beeps and shows the process
 * state's box. The colour helpers read the start-up colours from that same state and fall back to
 * the toolkit palette.
 */
#include "common/forms.h"

#include "common/state.h"
#include "text/error.h"
#include "ui/grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vqm {
namespace {

// Lays out the text as head[module] case (routine) expression = value, with the routine
// lowercased; hany's check with mode 2 ends in "[vqmmodu] 6 (hany) mode = 2".
QString unexpected(const QString& head, const QString& module, int caseNo, const QString& routine,
                   const QString& expression, const QString& value) {
  return head + QLatin1Char('[') + module + QStringLiteral("] ") + QString::number(caseNo) +
         QStringLiteral(" (") + routine.toLower() + QStringLiteral(") ") + expression +
         QStringLiteral(" = ") + value;
}

// Only the Base role changes, the background of entry controls; the control's other palette roles
// stay as they were.
void setBackColor(QWidget& control, const QColor& color) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::Base, color);
  control.setPalette(palette);
}

// The start-up records the system colours; until it has, the toolkit's own stand in.
QColor normalBack() {
  return g().lngFocusBack.isValid() ? g().lngFocusBack
                                    : QApplication::palette().color(QPalette::Base);
}

// A sheet's headings fall back to the Button role rather than Base.
QColor normalShadow() {
  return g().lngFocusShadow.isValid() ? g().lngFocusShadow
                                      : QApplication::palette().color(QPalette::Button);
}

// Both ends are included; a first past last selects nothing and leaves earlier selections alone.
void selectRows(ui::Sheet& sheet, int first, int last) {
  for (int row = first; row <= last; ++row) sheet.setRowSelected(row, true);
}

// The old runtime turned a list field into a number leniently: blanks around it allowed,
// anything else counts as no key (0).
int listNumber(const QString& field) { return field.trimmed().toInt(); }

}  // namespace

void noElement(int index) {
  throw text::RuntimeError(
      340, QStringLiteral("コントロール配列の要素 '%1' は存在しません。").arg(index));
}

void msgwarn(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("確認"));
}

void msgwarnSelect(const QString& module, int caseNo, const QString& routine,
                   const QString& expression, const QString& value) {
  msgwarn(unexpected(QStringLiteral("予期しない select 文です。"), module, caseNo, routine,
                     expression, value));
}

void msgwarnErc(const QString& module, int caseNo, const QString& routine, qint64 erc) {
  msgwarn(unexpected(QStringLiteral("予期しない erc です。"), module, caseNo, routine,
                     QStringLiteral("erc"), QString::number(erc)));
}

void focusin(QWidget& control) {
  // A sheet is coloured through its heading shadow, not its palette, so focusout must test the
  // same type to undo it.
  if (auto* sheet = dynamic_cast<ui::Grid*>(&control)) {
    sheet->setShadowColor(Qt::white);
  } else {
    setBackColor(control, Qt::white);
  }
}

void focusout(QWidget& control) {
  if (auto* sheet = dynamic_cast<ui::Grid*>(&control)) {
    sheet->setShadowColor(normalShadow());
  } else {
    setBackColor(control, normalBack());
  }
}

void captionhide(QWidget& /*form*/) {}

// The map iterates in ascending index, so when several buttons are on, the lowest index wins; null
// entries are skipped.
int optindex(const OptionArray& options) {
  for (const auto& [index, button] : options) {
    if (button != nullptr && button->isChecked()) return index;
  }
  return -1;
}

void optset(const OptionArray& options, int value) {
  const auto found = options.find(value);
  if (found != options.end() && found->second != nullptr) found->second->setChecked(true);
}

void hany(ui::Sheet& sheet, int mode, int& row) {
  if (mode != 3) {
    msgwarnSelect(QStringLiteral("vqmmodu"), 6, QStringLiteral("hany"), QStringLiteral("mode"),
                  QString::number(mode));
    return;
  }
  const int operation = sheet.operationMode();
  // Starting a range switches the sheet to multi-row selection and adds the rows between the
  // active and clicked ones: active 5 and clicked 2 selects 3..5, while active 2 and clicked 5
  // selects 2..4.
  if (operation == ui::OperationNormal || operation == ui::OperationSingle) {
    const int active = sheet.ActiveRow();
    sheet.setOperationMode(ui::OperationMulti);
    if (active < row) {
      selectRows(sheet, std::max(active, 1), row - 1);
    } else if (active > row) {
      // Only here is the caller's row raised to 1, so clicking row 0 with active row 4 selects
      // 2..4 and leaves row at 1.
      row = std::max(row, 1);
      selectRows(sheet, row + 1, active);
    }
  } else if (operation == ui::OperationMulti) {
    // When the sheet is already selecting, every selected row is cleared first, so the new range
    // replaces the old one; here no row is raised to 1.
    for (int r = sheet.nextSelectedRow(0); r != -1; r = sheet.nextSelectedRow(r)) {
      sheet.setRowSelected(r, false);
    }
    const int active = sheet.ActiveRow();
    if (active < row) {
      selectRows(sheet, active, row - 1);
    } else if (active > row) {
      selectRows(sheet, row + 1, active);
    }
  }
}

void sheetsort(ui::Sheet& sheet, int col, int row, int col2, int row2, int sortby,
               const QString& keys, const QString& orders) {
  QString k = keys;
  QString o = orders;
  std::vector<ui::GridSortKey> list;
  // Pairs are taken while both lists still hold a comma, and what remains of each forms the last
  // pair: "2,5" with "1,2" gives (2,1),(5,2), and empty lists give one pair (0,0).
  for (;;) {
    const qsizetype kc = k.indexOf(QLatin1Char(','));
    const qsizetype oc = o.indexOf(QLatin1Char(','));
    if (kc < 0 || oc < 0) break;
    list.push_back({listNumber(k.left(kc)), listNumber(o.left(oc))});
    k = k.mid(kc + 1);
    o = o.mid(oc + 1);
  }
  list.push_back({listNumber(k), listNumber(o)});
  sheet.sortBlock({col, row, col2, row2}, sortby, list);
}

}  // namespace vqm
