#pragma once

// The frame of one update-driver call: the working values its phases share, and the local
// steps every phase uses (open and close a database or a table by slot index, write a status
// record). Mainte (update/mainte.h) makes one per call; tests drive the steps on their own.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace text {
class RuntimeError;
}

namespace vqm {

// The driver's status codes; each has its record in the maintenance log (statusRecord).
enum MainteStatus : int {
  kStatusUnpack = -1,          // an archive could not be unpacked
  kStatusOpen = -10,           // opening a database or table failed
  kStatusClose = -11,          // closing one failed
  kStatusStart = -20,          // start of one table or file
  kStatusEnd = -21,            // end of the call
  kStatusConvertStart = -22,   // start of the code conversion of a user table
  kStatusCheckStart = -23,     // start of the check of a user table
  kStatusDeleteStart = -24,    // start of the deletion of a user table's rows
  kStatusLogClose = -30,       // closing the maintenance database for the version-up failed
  kStatusLogTableClose = -31,  // closing its table failed
  kStatusLogOpen = -32,        // reopening the maintenance database failed
  kStatusLogTableOpen = -33,   // reopening its table failed
  kStatusFileMissing = -34,    // a unit-price row's file is missing: the row is passed over
  kStatusNoPattern = -35,      // a unit-price row's file name fits no pattern: passed over
};

struct MainteRun {
  MainteRun(int mode, int cdc);

  int mode;
  int cdc;

  // The mode's configuration: work folder (ends in "/"; "" when mode 0 has none), the grid
  // columns of each slot's file and table (one digit per slot, a blank for none), the slots
  // (two digits each) and their open flags ("1" exclusive and read-only).
  QString strWorkDir;
  QString strFileCols;
  QString strTblCols;
  QString strSlots;
  QString strOpenFlags;
  int slotCount() const { return static_cast<int>(strFileCols.size()); }

  // Database and table slot lists: positive while open, negative while closed, 0 unused.
  std::array<int, 5> dbSlots{};
  std::array<int, 5> rsSlots{};

  QString strPath;   // the file the open-database step opens
  QString strTable;  // the table the open-table step opens
  int pwdKind = 0;   // position in "ABCDEF   SN" for sabnopendb
  bool openFlag = false;
  bool show = false;  // the driver's own boxes never appear
  QString boxMsg;     // error texts the common routines accumulate

  // Fields of the next status record; emptied after each record.
  QString subject1;
  QString subject2;
  QString action;
  QString message;
  int status = 0;
  int unpackResult = 0;  // of the unpacking that status kStatusUnpack reports (Unlha's result)

  QString lastNo;            // number of the last update archive unpacked in this call
  int startRow = 1;          // first grid row of every row loop
  QString cmdFolder;         // the command line after its first blank
  bool versionUp = false;    // a row of the version check needs the version-up program
  bool selfUpdated = false;  // the call ended in the system self-update: no end of the run

  // What the differential update's check hands to its apply phase: the databases this call
  // put into the work folder (only these stand in for a row's file; one an earlier run left
  // there may be anything), and the files (the grid's column 1) that are not to be applied.
  QStringList workFiles;
  QStringList refused;
  // The files (as the grid lists them) that the apply phase processed, in order.
  QStringList processed;

  // Start of the call: traces, resets the run state, sets the mode's configuration, makes
  // the folder Mente and fills the slot lists.
  void start();
  // The last grid row a row loop processes (the grid's last row stays empty).
  int lastRow() const;
  // The grid's text of slot index i's file or table column at a row ("" for a blank column).
  QString fileCell(int i, int row) const;
  QString tableCell(int i, int row) const;
  // Begins a row of a version-check loop: false when the loop is to stop.
  bool checkRowBegin();

  // The local steps on slot index i (0 to 4).
  void openDatabase(int i);
  void closeDatabase(int i);
  void openTable(int i);
  void closeTable(int i);
  // A failed open or close: subjects, then the failing routine's code (in status) and the
  // accumulated error text as message, recorded under code.
  void stepFailed(int code, const QString& s1, const QString& s2 = QString());
  // Writes the record of the current status code (see the table in mainterun.cpp).
  void statusRecord();
  // The record of a runtime error: "ｴﾗｰ発生", "ｺｰﾄﾞ=n 内容=text"; the code is cleared.
  void errorRecord(int number, const QString& description);
  // Writes the record fields as they stand (status 0 "正常" or 1 "異常") and empties them; a
  // record the log cannot take goes to the weekday log when it tells of a failure.
  void writeRecord(qint16 state);
  // Runs one step of the call; a runtime error it raises is recorded and the call goes on.
  void guard(const std::function<void()>& step);

  // The first step of every apply phase: merges a split standard set when the settings ask.
  void singleSet();
  // Notes a file processed by the apply phase (once).
  void processedFile(const QString& path);
  // The end of an apply phase's row loop: the processed files go into the download list,
  // unless the run failed or was cancelled.
  void registerProcessed();
  // The end of the call: progress row and status file, labour-rate files, record "終了".
  void endOfRun();

 private:
  void markStatusFile();
  void labourRateFiles();
};

// The data-version comparison of one file with the installed data (MainteDat, kind and the
// standard and user files as it takes them). A file that needs the version-up program has the
// copy this call made in the work folder kept for the apply phase: one an earlier run left
// there may be anything. Returns MainteDat's error; message is its text.
qint32 compareData(MainteRun& run, int kind, const QString& database, const QString& standard,
                   const QString& user, QString& message);
// A comparison's failure as the log gives it: "ｺｰﾄﾞ=<err> 内容=<message>", or the message alone
// for the comparison's own refusals (-1, -3).
QString comparisonMessage(qint32 err, const QString& message);

// Opens the file of a registered table (m000filmntsys) into a slot of its own and returns it;
// "" when the table is not registered. A failed open is recorded (kStatusOpen) and does not
// stop the run.
QString openRegistered(MainteRun& run, const QString& table, int slot);

// The status row of Q001F for a mode (0 差分 row 2, 1 標準 row 0, 2 単価 row 1, 6 地区 row 3);
// -1 for another mode.
int statusRowOf(int mode);

}  // namespace vqm
