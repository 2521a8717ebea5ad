/*
 * Shows warning boxes through the shared box service; the select warning only formats its details
 * and reuses the plain warning.
 */
#include "startup/forms.h"

#include "startup/state.h"

namespace vqm {

void msgwarn(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("確認"));
}

void msgwarnSelect(const QString& module, int caseNo, const QString& routine,
                   const QString& expression, const QString& value) {
  // Gives "[module] caseNo (routine lowercased) expression = value", e.g. "[vqmmodu] 13 (main) act
  // = 7".
  msgwarn(QStringLiteral("予期しない select 文です。") + QLatin1Char('[') + module +
          QStringLiteral("] ") + QString::number(caseNo) + QStringLiteral(" (") +
          routine.toLower() + QStringLiteral(") ") + expression + QStringLiteral(" = ") + value);
}

}  // namespace vqm
