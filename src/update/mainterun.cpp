/*
 * Holds the frame that every maintenance mode shares: MainteRun keeps the run's state, reads each
 * grid row's file and table cells by column digits chosen per mode, and opens and closes three
 * slots whose entries are negative while closed and positive while open. A failed step goes
 * through stepFailed and statusRecord into writeRecord, which writes to the log table, or the
 * weekday log for errors. start must run first; endOfRun marks the status file, remakes the PW
 * files and writes the end record, and registerProcessed registers the files gathered by
 * processedFile.
 */
#include "update/mainterun.h"

#include "common/diskfull.h"
#include "common/files.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/merge.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"
#include "hierarchy_parts/pwfile.h"
#include "update/maintedat.h"
#include "update/maintedatreg.h"
#include "update/sabnopendb.h"

#include "db/db.h"
#include "os/files.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "text/cp932.h"
#include "text/error.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace vqm {
namespace {

// Each string holds one grid column digit per slot index; a space or "0" reads as column 0, for
// which fileCell and tableCell return "".
struct ModeConfig {
  const char16_t* fileCols;
  const char16_t* tblCols;
};

// Every mode opens the update database (20), the standard file (11) and the user file (12).
constexpr char16_t kSlots[] = u"201112";
// Only index 0, the update database, is opened with openFlag set; the standard and user files are
// opened with it false.
constexpr char16_t kOpenFlags[] = u"100";

// Mode 2 has no table column for index 1, so its tableCell(1, row) is always "". Modes other than
// 0 and 2 take the default.
ModeConfig configOf(int mode) {
  switch (mode) {
    case 0:
      return {u"146", u"257"};
    case 2:
      return {u"145", u"2 6"};
    default:  // 1 and 6
      return {u"134", u"257"};
  }
}

// Turns a slot index into the array subscript that dbSlots, rsSlots and the slot tables take.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Takes the absolute value because closed entries are stored negative; a slot whose name cannot be
// read gives "".
QString dbName(int slot) {
  try {
    return g().dbSlot[at(std::abs(slot))].name();
  } catch (const text::RuntimeError&) {
    return QString();
  }
}

QString nowText() { return g().clock->now().toString(QStringLiteral("hh:mm:ss")); }

// The log cannot hold the record (its table is closed for the version-up, or writing failed):
// the weekday log keeps it.
void logInstead(const QString& text) {
  // If the weekday log raises as well, the record is dropped and nothing is thrown.
  try {
    logput(0, QStringLiteral("[Mainte]　") + text);
  } catch (const text::RuntimeError&) {
    // Neither log can be written; the run goes on as the record routine does.
  }
}

// Every code without a case of its own maps to the same text as 0, and statusRecord relies on that
// to tell handed-over codes from the frame's own.
QString actionOf(int status) {
  switch (status) {
    case kStatusUnpack:
      return QStringLiteral("圧縮ﾌｧｲﾙの解凍");
    case kStatusOpen:
      return QStringLiteral("ｵｰﾌﾟﾝ");
    case kStatusClose:
      return QStringLiteral("ｸﾛｰｽﾞ");
    case kStatusStart:
      return QStringLiteral("開始");
    case kStatusEnd:
      return QStringLiteral("終了");
    case kStatusConvertStart:
      return QStringLiteral("ｺｰﾄﾞ変換開始");
    case kStatusCheckStart:
      return QStringLiteral("ﾁｪｯｸ開始");
    case kStatusDeleteStart:
      return QStringLiteral("削除開始");
    case kStatusLogClose:
    case kStatusLogTableClose:
    case kStatusLogOpen:
    case kStatusLogTableOpen:
      return QStringLiteral("エラー");
    default:
      return QStringLiteral("ｴﾗｰ発生");
  }
}

}  // namespace

// The progress window's status row for each mode; -1 for any other mode, and markStatusFile then
// marks no row.
int statusRowOf(int mode) {
  switch (mode) {
    case 0:
      return 2;
    case 1:
      return 0;
    case 2:
      return 1;
    case 6:
      return 3;
    default:
      return -1;
  }
}

MainteRun::MainteRun(int mode_, int cdc_) : mode(mode_), cdc(cdc_) {}

void MainteRun::start() {
  ProcessState& s = g();
  const QString m = QString::number(mode);
  traceput(QStringLiteral(",[Mainte]　Mode=") + m);
  // A failing log write is recorded through guard and start goes on.
  guard([&] { logput(0, QStringLiteral("[Mainte実行] mode=") + m); });
  traceput(QStringLiteral(",[Mainte]　strCmd=") + s.Command);
  cmdFolder = commandSourceFolder(g().Command);

  show = false;
  s.intMainteErr = 0;
  lastNo = s.strMainte[3];

  if (mode == 0) {
    // An empty work folder stays empty, so that it is refused and never taken as the root.
    strWorkDir = s.panel.ImText2(0).text();
    if (!strWorkDir.isEmpty() && !strWorkDir.endsWith(u'/')) strWorkDir += u'/';
  } else {
    strWorkDir = s.strAppPath + QStringLiteral("/Temp/");
  }
  const ModeConfig config = configOf(mode);
  strFileCols = QString::fromUtf16(config.fileCols);
  strTblCols = QString::fromUtf16(config.tblCols);
  strSlots = QString::fromUtf16(kSlots);
  strOpenFlags = QString::fromUtf16(kOpenFlags);

  os::makeFolders(s.strAppPath + QStringLiteral("/Mente"));

  // Lab0 of -1 makes the run begin at the grid row in Lab10; otherwise it begins at row 1.
  startRow = s.panel.Lab0 == -1 ? s.panel.Lab10 : 1;
  dbSlots.fill(0);
  rsSlots.fill(0);
  // Slot numbers are read two digits at a time from "201112" and stored negative, meaning not
  // open: i = 1 takes "11", so dbSlots[1] = -11.
  for (int i = 0; i < slotCount(); ++i) {
    const int slot = strSlots.mid(2 * i, 2).toInt();
    dbSlots[at(i)] = -slot;
    rsSlots[at(i)] = -slot;
  }
}

int MainteRun::lastRow() const {
  ProcessState& s = g();
  // Without the mode's grid this is 0, so a loop from startRow 1 runs no row.
  return s.panel.hasSS(mode) ? s.panel.SS(mode).MaxRows() - 1 : 0;
}

// Digit i of the mode's file columns picks the grid column: mode 0's "146" with i = 1 reads column
// 4.
QString MainteRun::fileCell(int i, int row) const {
  const int col = strFileCols.mid(i, 1).toInt();
  return col > 0 ? g().panel.SS(mode).GetText(col, row) : QString();
}

QString MainteRun::tableCell(int i, int row) const {
  const int col = strTblCols.mid(i, 1).toInt();
  return col > 0 ? g().panel.SS(mode).GetText(col, row) : QString();
}

// An intSkipFile of -1 clears the previous row's error and status once, so only a cancel stops the
// next row.
bool MainteRun::checkRowBegin() {
  ProcessState& s = g();
  if (s.intSkipFile == -1) {
    s.intSkipFile = 0;
    s.intMainteErr = 0;
    status = 0;
    return s.intCancel == 0;
  }
  return s.intMainteErr == 0 && s.intCancel == 0;
}

// Slot 20 opens through sabnopendb with pwdKind, slots 11 and 12 through dbopen; an entry that is
// already positive opens nothing. Success flips the entry positive, and a failure is recorded with
// the path while the entry stays negative.
void MainteRun::openDatabase(int i) {
  int& entry = dbSlots[at(i)];
  status = 0;
  openFlag = strOpenFlags.mid(i, 1) == QLatin1String("1");
  if (entry == -20) {
    sabnopendb(strPath, 20, pwdKind, openFlag, status, show, boxMsg);
  } else if (entry == -11 || entry == -12) {
    dbopen(strPath, -entry, openFlag, status, show, boxMsg);
  } else {
    return;
  }
  if (status == 0) {
    entry = -entry;
    return;
  }
  stepFailed(kStatusOpen, strPath);
}

// The name is read before dbclose so that a failed close can still be recorded with it. The entry
// ends negative even after a failure, so a repeated close does nothing.
void MainteRun::closeDatabase(int i) {
  int& entry = dbSlots[at(i)];
  if (entry > 0) {
    status = 0;
    const QString name = dbName(entry);
    dbclose(entry, status, show, boxMsg);
    if (status != 0) stepFailed(kStatusClose, name);
  }
  entry = -std::abs(entry);
}

// In mode 1 a missing table is not a failure: status goes back to 0 and the entry stays negative,
// so callers test rsSlots[i] > 0 before using the table.
void MainteRun::openTable(int i) {
  int& entry = rsSlots[at(i)];
  status = 0;
  rsopen(strTable, -entry, dbSlots[at(i)], status, show, boxMsg);
  if (status == 0) {
    entry = -entry;
    return;
  }
  if (mode == 1 && status == db::kErrTableNotFound) {
    status = 0;
    return;
  }
  stepFailed(kStatusOpen, dbName(dbSlots[at(i)]), strTable);
}

void MainteRun::closeTable(int i) {
  int& entry = rsSlots[at(i)];
  if (entry > 0) {
    status = 0;
    QString table;
    try {
      table = g().rsSlot[at(entry)].name();
    } catch (const text::RuntimeError&) {
    }
    rsclose(entry, status, show, boxMsg);
    if (status != 0) stepFailed(kStatusClose, dbName(dbSlots[at(i)]), table);
  }
  entry = -std::abs(entry);
}

// The called routine's number and text are kept in message before status takes the step's code: an
// open failing with 3024 records "3024=" and the box text under kStatusOpen.
void MainteRun::stepFailed(int code, const QString& s1, const QString& s2) {
  subject1 = s1;
  subject2 = s2;
  message = QString::number(status) + QLatin1Char('=') + boxMsg;
  status = code;
  statusRecord();
}

// A missing file or missing pattern only sets intMainteErr to -1 and writes no record.
void MainteRun::statusRecord() {
  ProcessState& s = g();
  if (status == kStatusFileMissing || status == kStatusNoPattern) {
    s.intMainteErr = -1;
    return;
  }
  // Decided before status is changed below, from the code as it came in.
  const bool ownEntry = actionOf(status) != actionOf(0);
  action = actionOf(status);
  if (status == kStatusUnpack) {
    message = unpackFailure(QStringLiteral("解凍失敗"), strWorkDir, unpackResult);
  }
  // Codes from kStatusDeleteStart up to kStatusStart are written as normal records, with state 0.
  if (status <= kStatusStart && status >= kStatusDeleteStart) status = 0;
  // A code with no entry of its own (one a called routine handed over) is recorded as an error
  // with its number, and the text the routine left.
  if (!ownEntry && status != 0) {
    message =
        QStringLiteral("ｺｰﾄﾞ=") + QString::number(status) + QStringLiteral(" 内容=") + message;
  }
  writeRecord(status == 0 ? 0 : 1);
}

// status is cleared afterwards, so an error caught by guard does not carry into the next step's
// status.
void MainteRun::errorRecord(int number, const QString& description) {
  status = number;
  action = actionOf(0);
  message =
      QStringLiteral("ｺｰﾄﾞ=") + QString::number(number) + QStringLiteral(" 内容=") + description;
  writeRecord(number == 0 ? 0 : 1);
  status = 0;
}

// A closed log is sent down the same path as a failed write, and only error records, with a
// non-zero state, reach the weekday log. The fields are cleared in both cases, so the next record
// starts empty.
void MainteRun::writeRecord(qint16 state) {
  ProcessState& s = g();
  const bool open = s.rsSlot[slotLog].isSet() && s.rsSlot[slotLog].isOpen();
  try {
    if (!open) db::raise(db::kErrObjectNotSet);
    M000LogAdd(static_cast<qint16>(mode), subject1, subject2, QString(), action, message, state);
  } catch (const text::RuntimeError&) {
    if (state != 0) logInstead(subject1 + QLatin1Char(' ') + action + QLatin1Char(' ') + message);
  }
  subject1.clear();
  subject2.clear();
  action.clear();
  message.clear();
}

void MainteRun::guard(const std::function<void()>& step) {
  try {
    step();
  } catch (const text::RuntimeError& e) {
    errorRecord(e.number(), e.description());
  }
}

void MainteRun::singleSet() {
  ProcessState& s = g();
  traceput(QStringLiteral(",★標準1つ運用処理スタート:[") + nowText() + QLatin1Char(']'));
  // Runs only when strIni[101] holds ";1つ標準;" and blnStdSplit is set, and then only if the second
  // standard file exists.
  if (!s.strIni[101].contains(QStringLiteral(";1つ標準;")) || !s.blnStdSplit) {
    traceput(QStringLiteral(",★標準1つ運用処理:設定OFFのため無し[") + nowText() + QLatin1Char(']'));
    return;
  }
  if (os::findExisting(s.strStdMdb2).isEmpty()) return;
  traceput(QStringLiteral(",★標準1つ運用の設定ON→処理開始:[") + nowText() + QLatin1Char(']'));
  // The merge deletes the second file itself, and only once its tables are safely merged.
  M000StdMerge();
  traceput(QStringLiteral(",        ②vq標準2.mdb削除:[") + nowText() + QLatin1Char(']'));
}

// The status row is marked even after an error, but the file only after a normal end. Its first
// line "a;b;c;d" is rewritten as "a;b;1", and an empty file becomes ";;1". A read failure throws,
// and endOfRun's guard records it.
void MainteRun::markStatusFile() {
  ProcessState& s = g();
  Progress* window = progress();
  if (window == nullptr || !window->hasStatusRows() || s.intCancel != 0) return;
  const int row = statusRowOf(mode);
  traceput(QStringLiteral(",[Mainte]MainteCnt.txt 作成"));
  if (row >= 0) window->markStatusRowDone(row);
  // The calling program reads field 3 as "done": only a run that ended normally sets it.
  if (s.intMainteErr != 0) return;
  const QString path = os::findExisting(s.strAppPath + QStringLiteral("/MainteCnt") +
                                        QString::number(mode) + QStringLiteral(".txt"));
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  QStringList lines;
  QString error;
  if (!os::readCp932Lines(path, &lines, &error))
    throw text::RuntimeError(text::kErrFileAccess, error);
  const QStringList fields = (lines.isEmpty() ? QString() : lines.first()).split(u';');
  const QString line = fields.value(0) + QLatin1Char(';') + fields.value(1) + QStringLiteral(";1");
  writeWholeFile(path, text::toCp932Lines(QStringList{line}));
}

// PW files are deleted only under ";GY;" and only for the tables named in strUpdTables, matched
// without case. The list is cleared whenever it held something. The four files are made on every
// call.
void MainteRun::labourRateFiles() {
  ProcessState& s = g();
  if (!s.strUpdTables.isEmpty()) {
    const QString tables = s.strUpdTables.toLower();
    traceput(QStringLiteral(",[mainte]　PW関連ファイル削除・作成処理"));
    if (s.strIni[101].contains(QStringLiteral(";GY;"))) {
      for (const char16_t* name : {u"t116", u"t156", u"t126", u"t124"}) {
        QString table = QString::fromUtf16(name);
        if (!tables.contains(table)) continue;
        PWFileDel(table);
        traceput(QStringLiteral(",[mainte]　PW関連ファイル(") + table +
                 QStringLiteral(")削除実行完了"));
      }
    }
    s.strUpdTables.clear();
  }
  for (const char16_t* name : {u"t116", u"t156", u"t154", u"t124"}) {
    QString table = QString::fromUtf16(name);
    int err = status;
    int flag = show ? -1 : 0;
    PWFileMake(table, err, flag, boxMsg);
    status = err;
    // Files the component did not make are recorded as a failure; the run's data stand, and
    // the next run makes the files while they are missing.
    if (status == kPwFileFailed) {
      subject1 = table;
      errorRecord(status, boxMsg);
    }
  }
}

// Each step has its own guard, so an error in the first does not skip the second.
void MainteRun::endOfRun() {
  guard([this] { markStatusFile(); });
  guard([this] { labourRateFiles(); });
  boxMsg.clear();
  status = kStatusEnd;
  statusRecord();
}

// Keeps the order in which files are first seen, each once; names that differ only in case count
// as different.
void MainteRun::processedFile(const QString& path) {
  if (!processed.contains(path)) processed << path;
}

// The check runs before each file, so an error or cancel partway through leaves the remaining
// files unregistered.
void MainteRun::registerProcessed() {
  // A run that fails or is cancelled is written back from its escape backup: a file
  // registered before that would never be offered again.
  for (const QString& path : processed) {
    if (g().intMainteErr != 0 || g().intCancel != 0) return;
    maintedatreg(cmdFolder, mode, startRow, path);
  }
}

// Returns "" and opens nothing when m000filmntsys finds no file; otherwise returns the path even
// if the open failed, so the caller checks run.status.
QString openRegistered(MainteRun& run, const QString& table, int slot) {
  QString file;
  QString name;
  QString userFile;
  QString userTable;
  m000filmntsys(table, file, name, userFile, userTable);
  if (file.isEmpty()) return file;
  run.status = 0;
  dbopen(file, slot, false, run.status, run.show, run.boxMsg);
  if (run.status != 0) run.stepFailed(kStatusOpen, file);
  return file;
}

qint32 compareData(MainteRun& run, int kind, const QString& database, const QString& standard,
                   const QString& user, QString& message) {
  QString copyPath;
  int state = 0;
  qint32 err = 0;
  run.status = 0;
  MainteDat(kind, database, standard, user, run.strWorkDir, copyPath, state, err, 0, message);
  // A state of -1 marks the run for the version-up program and keeps the copy path once, compared
  // without case.
  if (state == -1) {
    run.versionUp = true;
    if (!run.workFiles.contains(copyPath, Qt::CaseInsensitive)) run.workFiles << copyPath;
  }
  return err;
}

// -1 and -3 pass the routine's text through unchanged; any other code, 0 included, is prefixed: 5
// with "x" gives "ｺｰﾄﾞ=5 内容=x".
QString comparisonMessage(qint32 err, const QString& message) {
  if (err == -3 || err == -1) return message;
  return QStringLiteral("ｺｰﾄﾞ=") + QString::number(err) + QStringLiteral(" 内容=") + message;
}

}  // namespace vqm
