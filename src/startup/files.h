#pragma once

#include <QString>

namespace vqm {

// True when a file (not a folder) of that name exists; names match case-insensitively.
bool fsofileexist(const QString& path);

}  // namespace vqm
