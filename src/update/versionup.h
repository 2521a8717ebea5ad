#pragma once

// The version-up handshake: the suite's version-up program VQV.EXE converts update files of
// an older data version in place; this program starts it, waits until it reports through the
// setting "Mainte.verflg" that it has finished, and keeps the maintenance database closed
// meanwhile.

#include <QString>

namespace vqm {

struct MainteRun;

// The version-up program, started from the program folder.
inline constexpr char16_t kVersionUpProgram[] = u"VQV.EXE";

// The longest the handshake waits for the version-up program, in seconds of the clock.
inline constexpr int kVersionUpLimitSeconds = 2 * 60 * 60;

// Runs the version-up program on target (a work folder ending in "/", or a file): closes the
// maintenance database (slot 19), sets "Mainte.verflg" to "0", starts the program with the
// argument "M" + target and polls the flag once a second until it is non-zero or the run is
// cancelled, then reopens the maintenance database. Fails the run (intMainteErr -1, with a
// record once the log is open again) when the program cannot be started, ends without setting
// the flag or does not finish within kVersionUpLimitSeconds. True when it reported finished.
bool mainteVersionUp(MainteRun& run, const QString& target);

}  // namespace vqm
