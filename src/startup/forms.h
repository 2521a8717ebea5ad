#pragma once

#include <QString>

namespace vqm {

// The warning box: beep, warning icon, OK, title "確認". The caller goes on afterwards.
void msgwarn(const QString& text);

// The unexpected-value warning of a multi-way choice, in the tool's fixed layout.
void msgwarnSelect(const QString& module, int caseNo, const QString& routine,
                   const QString& expression, const QString& value);

}  // namespace vqm
