#pragma once

#include "sample/layout.h"

#include <QStringList>

namespace sample {

// The maintenance-log records of the installation's Vqm.Mdb in key order, one line each:
// run-sequence, kind, status, date and time, the three subjects, action and message.
QStringList maintenanceLog(const Layout& layout);

}  // namespace sample
