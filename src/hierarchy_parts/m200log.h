#pragma once

#include <QString>
#include <QtGlobal>

namespace vqm {

// One maintenance-log record of the hierarchy maintenance (kind 6): status 1 when code is not
// 0, which is then also kept as the run's error (intMainteErr; a 0 never clears it). Returns
// -1 when code is not 0, else 0.
int M200Log(qint32 code, const QString& subject1, const QString& subject2, const QString& subject3,
            const QString& action, const QString& message);

// The name of a data kind, or "" (with the unexpected-value warning) for a code without one.
QString m200la1(int kind);

}  // namespace vqm
