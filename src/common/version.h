#pragma once

#include <QString>

namespace vqm {

// The program's version as the build set it (the project's version).
QString buildVersion();

// major.minor.revision without leading zeros: the application's version, or the build's when the
// application set none (a window shown without the program's main, as in the tests).
QString programVersion();

}  // namespace vqm
