#pragma once

#include "common/state.h"

#include "text/error.h"
#include "ui/msgbox.h"

#include <QString>

namespace vqm {

// An error that reaches an event handler ends the event with a box, as the old runtime did,
// instead of travelling through the toolkit's event loop.
template <typename Body>
void handled(Body body) {
  try {
    body();
  } catch (const text::RuntimeError& e) {
    g().boxes.beep();
    g().boxes.show(QString::number(e.number()) + QLatin1Char(':') + e.description(),
                   ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
  }
}

}  // namespace vqm
