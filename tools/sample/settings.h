#pragma once

#include "sample/layout.h"

namespace sample {

// The settings of the installation's application ("VQ" + regSuffix) that point at its
// folders, and the applied update number; everything else keeps the tool's defaults. Raises
// settings::Error when the store cannot be written.
void writeSettings(const Layout& layout, const QString& regSuffix);

}  // namespace sample
