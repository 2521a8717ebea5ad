#pragma once

#include <QString>

namespace vqm {

// Deletes each file of the list (paths, each followed by "|") to the trash or for good, as the
// deletion panel's option buttons Option4(320/321) say; does nothing while intCancel is not
// 0. Every file gets a start and an end record (kind 22); a file that could not be deleted a
// failure record between them, and the work goes on.
void m000del(const QString& list);

}  // namespace vqm
