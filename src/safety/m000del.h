#pragma once

#include <QString>

namespace vqm {

// Deletes each file of the list to the recycle bin or for good, as operation 32's option
// says; does nothing while intCancel is not 0. The deletion's own work builds it; until then a
// stand-in (startup/standins.h).
void m000del(const QString& list);

}  // namespace vqm
