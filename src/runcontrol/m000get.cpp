#include "runcontrol/m000get.h"

#include "common/forms.h"
#include "common/panel.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000f.h"

#include "os/paths.h"
#include "text/convert.h"
#include "text/error.h"
#include "ui/msgbox.h"

#include <functional>
#include <vector>

namespace vqm {
namespace {

// The failure code of the grid file, beside the settings store's own codes.
constexpr int kGridFailed = 2;
constexpr int kSettingsFailed = 1;

// One work setting: its "Mainte.Shosai" item, where it goes and what goes there when the
// read fails.
struct WorkItem {
  int item;
  std::function<void(const QString&)> put;
  std::function<void()> fallback;
};

// The controls of the operation's panel.
PanelModel& panel() { return g().panel; }

std::function<void(const QString&)> putText(TextValue& box) {
  return [&box](const QString& value) { box.setText(value); };
}

// 0 off, 1 on, 2 grey; any other number is no value of a check box.
std::function<void(const QString&)> putCheck(CheckValue& box) {
  return [&box](const QString& value) {
    const int state = text::cint(value);
    if (state < 0 || state > 2) {
      throw text::RuntimeError(380, QStringLiteral("プロパティの値が不正です。"));
    }
    box.setValue(state);
  };
}

std::function<void()> fixed(TextValue& box, const QString& value) {
  return [&box, value] { box.setText(value); };
}

std::function<void()> fixed(CheckValue& box, int value) {
  return [&box, value] { box.setValue(value); };
}

std::function<void()> backupFolder(TextValue& box) {
  return fixed(box, programParentFolder() + QStringLiteral("Mainte/Back"));
}

// The folder of the first S000 row of the table code that names both a folder (A010) and a
// file (A011); "" when none does.
QString registeredFolder(const QString& code) {
  db::Recordset& s000 = g().rsSlot[1];
  // The start-up leaves it on Key00; the set-up's own walk may not have.
  s000.setIndex(QStringLiteral("Key00"));
  s000.seek(QStringLiteral(">="), {code});
  if (s000.noMatch()) return QString();
  for (; !s000.eof(); s000.moveNext()) {
    if (snull(1, QStringLiteral("A000")).toString().left(4) != code) return QString();
    const QString folder = snull(1, QStringLiteral("A010")).toString();
    if (!folder.isEmpty() && !snull(1, QStringLiteral("A011")).toString().isEmpty()) return folder;
  }
  return QString();
}

// A copy folder already on the panel stays; otherwise the folder of the first table that
// has one, else the standard folder beside the program folder.
std::function<void()> copyFolder(TextValue& box, const QStringList& codes) {
  return [&box, codes] {
    if (!box.text().isEmpty()) return;
    QString folder;
    for (const QString& code : codes) {
      folder = registeredFolder(code);
      if (!folder.isEmpty()) break;
    }
    if (folder.isEmpty()) folder = programParentFolder() + QStringLiteral("標準");
    box.setText(folder);
  };
}

std::vector<WorkItem> workItems(int ind) {
  PanelModel& p = panel();
  switch (ind) {
    case 0:
      return {{100, putText(p.ImText0(0)), backupFolder(p.ImText0(0))},
              {101, putText(p.ImText1(0)), fixed(p.ImText1(0), QStringLiteral("VqEscape01"))},
              {102, putText(p.ImText2(0)),
               fixed(p.ImText2(0), g().strAppPath + QStringLiteral("/Temp"))},
              {108, putCheck(p.Check8(0)), fixed(p.Check8(0), 1)},
              {109, putCheck(p.Check9(0)), fixed(p.Check9(0), 0)}};
    case 1: {
      NumberValue& cds = p.ImNumber10(1);
      return {{200, putText(p.ImText0(1)), backupFolder(p.ImText0(1))},
              {201, putText(p.ImText1(1)), fixed(p.ImText1(1), QStringLiteral("VqEscape01"))},
              {205, putCheck(p.Check5(1)), fixed(p.Check5(1), 1)},
              {206, putText(p.ImText6(1)), copyFolder(p.ImText6(1), {QStringLiteral("T114")})},
              {207, putCheck(p.Check7(1)), fixed(p.Check7(1), 1)},
              {208, putCheck(p.Check8(1)), fixed(p.Check8(1), 1)},
              {209, putCheck(p.Check9(1)), fixed(p.Check9(1), 0)},
              {210, [&cds](const QString& v) { cds.setValue(text::cint(text::val(v))); },
               [&cds] { cds.setValue(0); }}};
    }
    case 2:
      return {{300, putText(p.ImText0(2)), backupFolder(p.ImText0(2))},
              {301, putText(p.ImText1(2)), fixed(p.ImText1(2), QStringLiteral("VqEscTan01"))},
              {302, putText(p.ImText2(2)),
               fixed(p.ImText2(2), g().strAppPath + QStringLiteral("/Temp"))},
              {306, putText(p.ImText6(2)),
               copyFolder(p.ImText6(2), {QStringLiteral("T110"), QStringLiteral("T120")})},
              {307, putCheck(p.Check7(2)), fixed(p.Check7(2), 1)},
              {308, putCheck(p.Check8(2)), fixed(p.Check8(2), 0)},
              {309, putCheck(p.Check9(2)), fixed(p.Check9(2), 0)}};
    case 6:
      return {{600, putText(p.ImText0(6)), backupFolder(p.ImText0(6))},
              {601, putText(p.ImText1(6)), fixed(p.ImText1(6), QStringLiteral("VqEscTik01"))},
              {608, putCheck(p.Check8(6)), fixed(p.Check8(6), 0)}};
    default:
      return {};
  }
}

// One code for all the reads: after the first failure nothing more is read and every later
// item takes its fall-back.
void loadWorkSettings(int ind, int& err, QString& msg) {
  if (ind != 0 && ind != 1 && ind != 2 && ind != 6) {
    msgwarnSelect(QStringLiteral("vqmm000"), 32, QStringLiteral("m000get"), QStringLiteral("ind"),
                  QString::number(ind));
    return;
  }
  for (const WorkItem& w : workItems(ind)) {
    QString key = QString::number(w.item);
    registry(mainWindow(), QStringLiteral("Mainte.Shosai"), key, kRegRead, err, false, msg);
    if (err == 0) {
      w.put(g().strMainte[99]);
    } else {
      w.fallback();
    }
  }
}

void failureBox(int err, const QString& msg, const QString& error) {
  QString text;
  switch (err) {
    case 0:
      text = error;
      break;
    case kSettingsFailed:
      text = QStringLiteral("作業設定の読込に失敗しました。\r\n\r\n") + msg;
      break;
    case kGridFailed:
      text = QStringLiteral("詳細設定の読込に失敗しました。");
      break;
    default:
      text = QStringLiteral("予期しないｴﾗｰが発生しました。");
  }
  g().boxes.beep();
  g().boxes.show(text, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
}

}  // namespace

bool m000get() {
  int err = 0;
  QString msg;
  try {
    M000F& f = loadedM000F();
    const int ind = f.Lab0;
    loadWorkSettings(ind, err, msg);
    const QString file = os::findExisting(g().strAppPath + QStringLiteral("/Ss") +
                                          QString::number(ind) + QStringLiteral("Shosai.DAT"));
    if (file.isEmpty()) return true;
    if (!g().panel.SS(ind).LoadFromFile(file)) {
      err = kGridFailed;
      failureBox(err, msg, QString());
    }
  } catch (const text::RuntimeError& e) {
    failureBox(err, msg, QString::number(e.number()) + QLatin1Char(':') + e.description());
  }
  return false;
}

}  // namespace vqm
