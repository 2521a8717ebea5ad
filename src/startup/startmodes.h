#pragma once

#include "startup/main.h"

#include "ui/events.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace vqm {

// The second half of Main: the start mode of the loaded main window decides whether it is
// shown, a chained step runs or the settings are only checked. The start-up's hourglass goes
// once the mode has been dealt with.
MainResult startmode(std::optional<ui::BusyCursor>& hourglass);

// Runs one step of the start-up; a runtime error shows its description and the start-up goes
// on with the next step.
void guarded(const std::function<void()>& step);

// The refused and the quiet ends of the process.
inline MainResult endProcess(int exitCode = 0) { return {true, exitCode}; }

}  // namespace vqm
