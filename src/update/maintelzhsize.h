#pragma once

#include <QString>

namespace vqm {

// Adds to sum the sizes of the archive's entries whose lower-case names contain "vq標準.mdb".
// A file that is no readable archive leaves sum as it was. A sum beyond a Long raises
// overflow (text::RuntimeError).
void maintelzhsize(const QString& archive, qint32& sum);

}  // namespace vqm
