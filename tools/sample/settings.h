#pragma once

#include "sample/layout.h"

namespace sample {

// The settings of the installation's application ("VQ" + regSuffix) that point at its
// folders, the applied update number, the data files of "入札履歴" and "実行単価" and,
// machine-wide, the installation's edition (value "ProKubu" of section "VQM") and its estimating
// component (value "ComponentProgram", the stand-in of files.h); everything
// else keeps the tool's defaults. Raises settings::Error when the store cannot be written.
void writeSettings(const Layout& layout, const QString& regSuffix, int edition = 0);

}  // namespace sample
