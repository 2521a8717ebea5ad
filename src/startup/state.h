#pragma once

// The values the tool's routines share across the whole process, under the names the tool
// uses. This is the one piece of mutable process-wide state; every test starts from a fresh
// one (resetProcessState).

#include "db/db.h"
#include "os/clock.h"
#include "ui/msgbox.h"

#include <QString>

#include <array>
#include <map>
#include <memory>

namespace vqm {

inline constexpr int kDbSlotCount = 256;
inline constexpr int kRsSlotCount = 847;

struct ProcessState {
  QString strAppPath;  // program folder
  int ProKubu = 0;     // edition
  qint32 ProCode = 0;  // user number

  int intCancel = 0;
  int intMainteErr = 0;

  int intLogFlg = 0;     // text log on (non-zero) or off
  int intTraceNo = 0;    // above 0 while the trace file is open
  QString strLogDir;     // folder of the text logs and the trace file
  QString strWeekDay;    // weekday of the start, "1" Sunday to "7" Saturday ("" = today's)
  QString strTracePath;  // the trace file

  std::array<QString, 1> strSysDbPath;  // element 0: VQSYS.MDB

  // Declared before the slots so that the slots' handles go first when the state is dropped.
  std::unique_ptr<db::Workspace> workspace;
  std::array<db::Database, kDbSlotCount> dbSlot;
  std::array<db::Recordset, kRsSlotCount> rsSlot;

  std::unique_ptr<os::Clock> clock;
  ui::MessageBoxes boxes;

  // Database passwords by letter (and "W.sibling"), read once from the installation.
  std::map<QString, QString> passwords;
  bool passwordsLoaded = false;

  // --- settings (registry items, VQ.ini values) ---

  // --- logs (maintenance log, text logs, trace) ---

  // --- windows (placement, fonts, work area) ---
};

ProcessState& g();

// Drops the current state (closing whatever it holds open) and starts a fresh one with a new
// workspace and the system clock.
void resetProcessState();

}  // namespace vqm
