#pragma once

#include <QString>

namespace vqm {

// The installation's passwords file: passwords.conf in the program folder.
QString passwordsFile();

}  // namespace vqm
