/*
 * Checks the settings of the operation chosen in the main window, then saves them so a later start
 * can use them. M000Put first runs the settings check, and only if it passes does save() continue.
 * save() writes the operation's fields one item at a time to "Mainte.Shosai". It then writes the
 * operation's file grid to Ss<code>Shosai.DAT, and in some editions a status file as well. Every
 * failure ends in a critical box, and whatever was written before the failure stays written.
 */
#include "runcontrol/m000put.h"

#include "common/edition.h"
#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000f.h"

#include "os/paths.h"
#include "text/cp932.h"
#include "text/error.h"
#include "text/strings.h"
#include "ui/msgbox.h"

#include <utility>
#include <vector>

namespace vqm {
namespace {

// Prefix of every trace line this file writes.
const QString kTag = QStringLiteral(",[M000Put]　");

// The old runtime's error for a file that could not be written.

// A check box's value as the settings keep it: 0 off, 1 on, 2 grey.
QString checkValue(const CheckValue& box) { return QString::number(box.value()); }

using Fields = std::vector<std::pair<int, QString>>;

// The "Mainte.Shosai" items of an operation (100 x group + field) with their values, in the
// order they are written.
Fields workFields(PanelModel& f, int ind) {
  // Each item number is group x 100 plus the field index; for example, Check8 of operation 6 is
  // item 608. Codes outside the switch give an empty list.
  switch (ind) {
    case 0:
      return {{100, f.ImText0(0).text()},
              {101, f.ImText1(0).text()},
              {102, f.ImText2(0).text()},
              {108, checkValue(f.Check8(0))},
              {109, checkValue(f.Check9(0))}};
    case 1:
      return {{200, f.ImText0(1).text()},     {201, f.ImText1(1).text()},
              {205, checkValue(f.Check5(1))}, {206, f.ImText6(1).text()},
              {207, checkValue(f.Check7(1))}, {208, checkValue(f.Check8(1))},
              {209, checkValue(f.Check9(1))}};
    case 2:
      return {{300, f.ImText0(2).text()},     {301, f.ImText1(2).text()},
              {302, f.ImText2(2).text()},     {306, f.ImText6(2).text()},
              {307, checkValue(f.Check7(2))}, {308, checkValue(f.Check8(2))},
              {309, checkValue(f.Check9(2))}};
    case 6:
      return {
          {600, f.ImText0(6).text()}, {601, f.ImText1(6).text()}, {608, checkValue(f.Check8(6))}};
    default:
      return {};
  }
}

// Must match the cases of workFields.
bool hasWorkFields(int ind) { return ind == 0 || ind == 1 || ind == 2 || ind == 6; }

// Always returns false, so callers can write return failed(...).
bool failed(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
  return false;
}

// Writes the items one by one; the first failure ends the saving with the store's text.
bool saveWorkFields(M000F& f, int ind) {
  // An operation with no fields only gets a warning; returning true lets the grid and status file
  // still be saved.
  if (!hasWorkFields(ind)) {
    msgwarnSelect(QStringLiteral("vqmm000"), 42, QStringLiteral("m000put"),
                  QStringLiteral("m000f.lab0"), QString::number(ind));
    return true;
  }
  for (const auto& [item, value] : workFields(g().panel, ind)) {
    // Each value is placed in strMainte[99] just before its item's write call, so that slot holds
    // only the current item's value.
    g().strMainte[99] = value;
    int err = 0;
    QString msg;
    QString key = QString::number(item);
    registry(&f, QStringLiteral("Mainte.Shosai"), key, kRegWrite, err, false, msg);
    if (err != 0) {
      return failed(QStringLiteral("作業設定の保存に失敗しました。\r\n\r\n") + msg);
    }
  }
  return true;
}

// "code;rows;0": the progress window shows the operation as pending with its file count.
void saveStatusFile(int ind) {
  // For operation 2 with 5 grid rows, this writes "/MainteCnt2.txt" holding "2;5;0".
  const QString name = QStringLiteral("/MainteCnt") + QString::number(ind) + QStringLiteral(".txt");
  traceput(kTag + name + QStringLiteral(" 保存開始"));
  const QString path = os::resolvePath(g().strAppPath + name);
  const QString line = QString::number(ind) + QLatin1Char(';') +
                       QString::number(g().panel.SS(ind).DataRowCnt()) + QStringLiteral(";0");
  writeWholeFile(path, text::toCp932Lines(QStringList{line}));
  traceput(kTag + path + QStringLiteral(" 保存完了"));
}

void traceGrid(const ui::Sheet& grid, const QString& path) {
  // Runs only when tracing is on; it logs column 1 of rows 1 to DataRowCnt, trimmed.
  if (g().intTraceNo <= 0) return;
  traceput(kTag + QStringLiteral("詳細SS保存：") + path);
  for (int row = 1; row <= grid.DataRowCnt(); ++row) {
    traceput(QStringLiteral(",　") + QString::number(row) + QLatin1Char(':') +
             text::trim(grid.GetText(1, row)));
  }
}

bool settingsChecked() {
  traceput(kTag + QStringLiteral("M000Chk 開始"));
  QString targets;
  QString backups;
  QString compacts;
  int err = 0;
  QString msg;
  // The three lists are thrown away; only err decides whether the save goes ahead.
  runCallees().M000Chk(targets, backups, compacts, err, 0, msg);
  return err == 0;
}

bool save() {
  M000F& f = loadedM000F();
  traceput(kTag + QStringLiteral("M000Chk 終了"));
  // Lab0 holds the operation code, which selects the fields, the grid and the file names.
  const int ind = f.Lab0;
  if (!saveWorkFields(f, ind)) return false;
  ui::Sheet& grid = g().panel.SS(ind);
  const QString gridFile = os::resolvePath(g().strAppPath + QStringLiteral("/Ss") +
                                           QString::number(ind) + QStringLiteral("Shosai.DAT"));
  // This comes after the field writes, so a failed grid save leaves those items written.
  if (!grid.SaveToFile(gridFile)) return failed(QStringLiteral("詳細設定の保存に失敗しました。"));
  // The status file is written only after the grid has saved, so it never names an operation whose
  // grid failed.
  if (statusFileEdition()) saveStatusFile(ind);
  traceGrid(grid, gridFile);
  return true;
}

}  // namespace

bool M000Put() {
  try {
    // The check has told the user why it refused.
    if (!settingsChecked()) return false;
    return save();
  } catch (const text::RuntimeError& e) {
    // A runtime error raised by the check or the saving ends in a box reading
    // "number:description".
    return failed(QString::number(e.number()) + QLatin1Char(':') + e.description());
  }
}

}  // namespace vqm
