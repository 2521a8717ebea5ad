#include "runcontrol/m000get.h"

#include "common/state.h"
#include "runcontrol/m000f.h"

#include "os/paths.h"
#include "text/error.h"
#include "ui/msgbox.h"

namespace vqm {
namespace {

void failureBox(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
}

}  // namespace

bool m000get() {
  try {
    M000F& f = loadedM000F();
    const QString file = os::findExisting(g().strAppPath + QStringLiteral("/Ss") +
                                          QString::number(f.Lab0) + QStringLiteral("Shosai.DAT"));
    if (file.isEmpty()) return true;
    if (!g().panel.SS(f.Lab0).LoadFromFile(file))
      failureBox(QStringLiteral("詳細設定の読込に失敗しました。"));
  } catch (const text::RuntimeError& e) {
    failureBox(QString::number(e.number()) + QLatin1Char(':') + e.description());
  }
  return false;
}

}  // namespace vqm
