#pragma once

// The values the tool's routines share across the whole process, under the names the tool
// uses. This is the one piece of mutable process-wide state; every test starts from a fresh
// one (resetProcessState).

#include "db/db.h"
#include "os/clock.h"
#include "settings/store.h"
#include "ui/events.h"
#include "ui/msgbox.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QWidget>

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

  // --- forms (yielding, focus colours, calendar exchange) ---
  ui::EventLoop events;   // doEvents and the hooks that run before each yield
  QColor lngFocusBack;    // window background; invalid until the start-up sets it
  QColor lngFocusShadow;  // button face, the sheets' heading colour
  qint32 lngCalMin = 0;   // earliest and latest day the calendar offers, as day numbers
  qint32 lngCalMax = 0;
  QDate datCalDate;  // the calendar's day on entry, the chosen day on return

  // --- settings (registry items, VQ.ini values) ---
  QString strRegSuffix;                // every settings application is "VQ" + this
  int intDownloadOverride = 0;         // above 0 it replaces "INI" item 82 when read
  std::array<QString, 110> strIni;     // section "INI"
  std::array<QString, 100> strMainte;  // section "Mainte"; 99 carries one "Mainte.Shosai" value
  settings::Store settingsStore;       // per-user and machine-wide settings files

  // --- logs (maintenance log, text logs, trace) ---
  int intLogNo = 0;    // non-zero once the text log has been written or prepared
  QString strDataDir;  // data folder of the suite's maintenance (MainteTime.log)
  qint32 Lab8 = 0;     // the main window's Lab8: run number of every maintenance-log record

  // --- windows (placement, fonts, work area) ---
  qint32 lngWorkHeight = 0;  // desktop work area in twips (pixels x 15), from the screen check
  qint32 lngWorkWidth = 0;
  qint32 lngWorkTop = 0;
  qint32 lngWorkLeft = 0;
  std::array<QString, 8> fontSettings;  // fontsget, in the order of startup/placement.h

  // --- start-up (command line, folders, edition) ---

  // --- main window and run control ---
  // The loaded main window (runcontrol's M000F) and the progress window; they go before
  // the databases when the state is dropped.
  std::unique_ptr<QWidget> m000f;
  std::unique_ptr<QWidget> frmProgress;
};

ProcessState& g();

// Drops the current state (closing whatever it holds open) and starts a fresh one with a new
// workspace and the system clock.
void resetProcessState();

}  // namespace vqm
