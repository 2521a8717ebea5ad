#include "common/standins.h"

#include "common/logs.h"
#include "common/state.h"

#include "text/error.h"

namespace vqm {

int notBuilt(const QString& routine, bool tell) {
  const QString text = routine + QStringLiteral(": not built yet");
  traceput(QStringLiteral(",[") + routine + QStringLiteral("]　") + text);
  try {
    logput(0, text);
  } catch (const text::RuntimeError&) {
    // Without a text log the failure still reaches the caller.
  }
  if (tell) {
    g().boxes.beep();
    g().boxes.show(text, ui::vbOKOnly | ui::vbCritical, QStringLiteral("確認"));
  }
  return kNotBuilt;
}

}  // namespace vqm
