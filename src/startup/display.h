#pragma once

// The choice of screen before the toolkit starts, which aborts the process where it finds no
// display: a start that names its platform (QT_QPA_PLATFORM, -platform) or has a display that
// answers goes on as it is; otherwise a chained step ("r") or the resume after the system
// self-update ("-1"), which a job with nobody at the screen runs, runs offscreen, and any other
// start is refused with one line on standard error.

#include <vector>

namespace vqm {

// `argv`: the program's name and arguments, without the ending null; they gain the offscreen
// platform where it is needed. False when the start is refused.
bool chooseScreen(std::vector<char*>& argv);

// Hands the toolkit's messages on to its own handler, all but the offscreen platform's notes
// that it lacks what only a window system does (the size hints of a window): a run with nobody
// at the screen prints them for every window it shows, and a cron job would mail them every
// night among the lines that matter. Its warnings (XDG_RUNTIME_DIR not set, ...) still go to
// standard error.
void filterToolkitMessages();

}  // namespace vqm
