#pragma once

// The start of the tool. The suite's main program starts it with one command line:
//   "dllupdate" | "dllupdate_tw" | [s|r|c|i] operation [blank source-folder-or-resume-row]
// Main checks the screen and that no other instance runs, reads VQ.ini, sets up the log
// folders and the trace, opens the system database, loads the settings and fonts, loads the
// main window for the operation, and then shows it, runs an unattended chain step or only
// checks the settings, as the start letter asks.

#include "os/screen.h"

#include <QString>

namespace vqm {

// What the process does once Main has returned.
struct MainResult {
  bool endProcess = true;  // false: the main window is shown and its event loop takes over
  // 1 after a refused start or an unattended run that did not end normally, else 0; also
  // the process's once the window its event loop kept is gone.
  int exitCode = 0;
};

// Never ends the process itself, so that tests can drive it; app/main.cpp does.
MainResult Main(const QString& commandLine);

// The process's exit code once Main has returned: where the main window stays, after the
// event loop that ends when the window logic unloads it.
int exitCodeOnceTheWindowGoes(const MainResult& result);

// -1 when the screen is one the tool cannot be used on (640 x 480 or 640 x 400 pixels),
// else 0. Records the desktop work area in twips (lngWork...) either way.
int screenchk();
int screenchk(const os::ScreenInfo& screen);

// The edition's display name followed by strRegSuffix; reads ProKubu.
QString oemnameget();

}  // namespace vqm
