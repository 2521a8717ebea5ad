#pragma once

// How long a phase of the system settings took, as their trace lines say it.

#include <QDateTime>
#include <QString>

namespace vqm {

// The moment a phase starts, on the process clock.
QDateTime phaseStart();

// The seconds since start, rounded half up to four decimals, in the general number form.
QString phaseSeconds(const QDateTime& start);

}  // namespace vqm
