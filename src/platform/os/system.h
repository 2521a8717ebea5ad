#pragma once

#include <QString>

namespace os {

// The version of the running system: VERSION_ID of the os-release file, else the kernel
// release; "" when neither can be read.
QString systemVersion(const QString& osRelease = QStringLiteral("/etc/os-release"));

// The folder shared by every user for the suite's data: $VQM_COMMON_APPDATA, else the user's
// data folder ($XDG_DATA_HOME, ~/.local/share by default). Not created here.
QString commonAppDataFolder();

}  // namespace os
