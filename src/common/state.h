#pragma once

// The values the tool's routines share across the whole process, under the names the tool
// uses. This is the one piece of mutable process-wide state; every test starts from a fresh
// one (resetProcessState).

#include "common/callees.h"
#include "common/panel.h"

#include "db/db.h"
#include "lha/library.h"
#include "os/clock.h"
#include "os/lock.h"
#include "settings/store.h"
#include "ui/events.h"
#include "ui/msgbox.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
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
  int intSkipFile = 0;  // -1 while the current update file is to be passed over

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
  // Where the system refused the text logs' folder, once said: the run goes on without them.
  QString logRefusal;
  // The lock files of other programs' databases that a wait has named, each once.
  QStringList waitedLockFiles;

  // --- windows (placement, fonts, work area) ---
  qint32 lngWorkHeight = 0;  // desktop work area in twips (pixels x 15), from the screen check
  qint32 lngWorkWidth = 0;
  qint32 lngWorkTop = 0;
  qint32 lngWorkLeft = 0;
  std::array<QString, 8> fontSettings;  // fontsget, in the order of startup/placement.h

  // --- start-up (command line, folders, edition) ---
  lha::Library unlha;            // the archive calls, with the archives they keep open
  QString Command;               // the command line as the process was given it (Command$)
  QString strMentePath;          // the command line's maintenance source (the row after -1)
  QString strPDPath;             // the maker's folder in the common application data, with "/"
  QString strOEMName;            // the edition's display name + strRegSuffix
  QString strProName;            // the product's name in the texts
  bool blnTaskSchedule = false;  // started by the scheduler ("mainte.Taskschedule" = "1")
  bool blnTankaChange = false;   // the run changed unit prices
  bool blnSysAuto = false;       // the system settings are applied without their window
  QString strUpdTables;          // the update tables a run has applied

  // --- hierarchy maintenance, for the whole program run ---
  QString strRunMark;          // one character a data kind, "*" once a file of it was applied
  bool blnShowBefore = false;  // the current hierarchy file shows its nodes first (階層前表示)
  int blnSabunFile = 0;        // 1: the current hierarchy file is a differential one (_差分)
  QString strNodeList;         // source ids matched by name (CR + id [+ "=" + order] + CR)
  std::unique_ptr<os::FileLock> instanceLock;  // held while this is the installation's run

  // --- main window and run control ---
  std::array<qint16, 100> intSsSort{};  // sort state of each file grid: column x 10 + order
  // The registered tables (position 0 the link database): ID in upper case, and its file.
  std::array<QString, 233> strTblName;
  std::array<QString, 233> strTblFile;
  QString strStdFile;   // the installed standard data file of the operation
  QString strUserFile;  // the installed user data file of the operation
  // The unit-price data sets chosen in the system settings, by kind (0 base prices, 1
  // rental prices): lower-case file names (for comparing), their paths, and the folders that
  // hold them (each once, as the system settings spell them, ending in "/"); lngSetCount:
  // files of kind 0 and 1, folders of kind 0 and 1.
  std::array<QStringList, 2> strSetFileName;
  std::array<QStringList, 2> strSetFilePath;
  std::array<QStringList, 2> strSetFolder;
  QStringList strSetTableId;  // kind 1: the table ID of each entry
  std::array<qint32, 4> lngSetCount{};
  std::array<QString, 233> strDelList;  // delete lists by Combo(20) entry: paths, each + "|"
  // What the listed differential archives bring: element 0 "単価表" (unit-price tables),
  // element 1 "基礎単価" (base prices); "" otherwise.
  std::array<QString, 2> strAddKind;
  bool blnDownDb = false;                  // a supplied download list was found
  std::array<QDateTime, 2> datMainteTime;  // the current run: 0 its start, 1 its end
  QString strStdMdb;                       // the standard data file (the file of table T154)
  QString strStdMdb2;                      // strStdMdb with "2" before its first "."
  bool blnStdSplit = false;  // strStdMdb2 exists: the standard set is split over two files
  PanelModel panel;          // the main window's panel values (common/panel.h)
  // The loaded main window (runcontrol's M000F) and the progress window; they go before
  // the databases when the state is dropped.
  std::unique_ptr<QWidget> m000f;
  std::unique_ptr<QWidget> frmProgress;

  // --- run control ---
  RunCallees callees;  // what a run calls; empty entries are the real routines
};

ProcessState& g();

// Drops the current state (closing whatever it holds open) and starts a fresh one with a new
// workspace and the system clock.
void resetProcessState();

// A fresh state for the scope, the one before it put back at its end: the start names the
// run's places with the run's own helpers before the program's state is set up.
class ProcessStateAside {
 public:
  ProcessStateAside();
  ~ProcessStateAside();
  ProcessStateAside(const ProcessStateAside&) = delete;
  ProcessStateAside& operator=(const ProcessStateAside&) = delete;

 private:
  std::unique_ptr<ProcessState> kept_;
};

}  // namespace vqm
