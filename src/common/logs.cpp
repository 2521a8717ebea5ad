#include "common/logs.h"

#include "common/files.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "os/files.h"
#include "os/paths.h"
#include "text/cp932.h"
#include "text/error.h"
#include "text/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace vqm {
namespace {

using text::kErrDeviceIo;
using text::kErrDiskFull;
using text::kErrFileAccess;
using text::kErrOverflow;
using text::kErrPathNotFound;
using text::kErrPermission;

// Seeking "<=" on (run, this) finds the last record of the run, or of the run before it.
constexpr qint32 kLastSequence = 999999999;

const QString kDateTimeFormat = QStringLiteral("yyyy/mm/dd hh:mm:ss");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

[[noreturn]] void fileError(int number, const QString& path) { text::raiseFileError(number, path); }

// A file that could not be reached or opened: where the system refused `wanted` (the file, or
// the folder that a replacement is made in) for want of permission, the refusal names its
// place, as the old numbers would say the path were missing or wrong.
[[noreturn]] void notReached(int number, const QString& path, const QString& wanted,
                             os::Access want) {
  const QString place = os::refusedPlace(wanted, want);
  if (!place.isEmpty()) text::raiseRefusal(place);
  fileError(number, path);
}

void check(const os::FileResult& r, const QString& path, const QString& wanted) {
  switch (r.failure) {
    case os::FileFailure::None:
      return;
    case os::FileFailure::Open:
      if (!r.refusedLink.isEmpty()) text::raiseRefusal(r.refusedLink);
      notReached(kErrFileAccess, path, wanted, os::Access::Write);
    case os::FileFailure::DiskFull:
      fileError(kErrDiskFull, path);
    case os::FileFailure::Write:
      fileError(kErrDeviceIo, path);
  }
}

// A text-log or trace line begins with the time as the system converts it to text.
QString timeText() { return text::timeText(g().clock->now().time()); }

QString now(const QString& pattern) { return text::format(g().clock->now(), pattern); }

// The weekday of the start is fixed at its first use, so that a run that passes midnight
// keeps writing to the file of the day it started.
QString weekDay() {
  ProcessState& s = g();
  if (s.strWeekDay.isEmpty()) {
    // Qt counts Monday 1 .. Sunday 7; the tool counts Sunday 1 .. Saturday 7.
    s.strWeekDay = QString::number(s.clock->now().date().dayOfWeek() % 7 + 1);
  }
  return s.strWeekDay;
}

// A file of a folder set up at start-up. Without that folder nothing is written (and never
// into the working folder).
QString fileIn(const QString& folder, const QString& name) {
  const QString path = folder + QLatin1Char('/') + name;
  if (folder.isEmpty()) fileError(kErrPathNotFound, path);
  return os::resolvePath(path);
}

QByteArray lineBytes(const QString& line) { return text::toCp932(line) + kLineEnd; }

void appendLine(const QString& path, const QString& line) {
  if (!QFileInfo(path).dir().exists()) {
    notReached(kErrPathNotFound, path, path, os::Access::Write);
  }
  check(os::appendToFile(path, lineBytes(line)), path, path);
}

// Replaces the file as a whole; the old one stays as it was if that fails.
void replaceFile(const QString& path, const QByteArray& bytes) {
  const QString folder = QFileInfo(path).path();
  if (!QFileInfo(path).dir().exists()) {
    notReached(kErrPathNotFound, path, folder, os::Access::Write);
  }
  check(os::writeFileAtomic(path, bytes), path, folder);
}

// The first item of the first line, as the old runtime's list input read it.
QString firstItem(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) notReached(kErrFileAccess, path, path, os::Access::Read);
  QByteArray line = file.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  const QString first = text::fromCp932(line);
  return first.section(QLatin1Char(','), 0, 0).trimmed();
}

void prepareWeekdayLog() {
  const QString path = fileIn(g().strLogDir, QStringLiteral("VQS") + weekDay() + ".log");
  const QString date = now(QStringLiteral("yyyymmdd"));
  // An empty file counts as another day's: it is replaced like one.
  if (fsofileexist(path) && firstItem(path) == date) return;
  replaceFile(path, lineBytes(date));
}

void appendEntry(const QString& entry) {
  const QString name =
      g().intLogFlg != 0 ? QStringLiteral("VQS") + weekDay() + ".log" : QStringLiteral("VQS.log");
  appendLine(fileIn(g().strLogDir, name), timeText() + QLatin1Char(',') + entry);
}

qint32 nextSequence(const db::Recordset& rs, qint32 run) {
  if (rs.noMatch()) return 0;
  if (rs.value(QStringLiteral("L000")).toLongLong() != run) return 1;
  const qint64 next = rs.value(QStringLiteral("L001")).toLongLong() + 1;
  if (next > std::numeric_limits<qint32>::max()) {
    throw db::DbError(kErrOverflow, QStringLiteral("オーバーフローしました。"));
  }
  return static_cast<qint32>(next);
}

// A record that was not saved must not be saved later by someone else's update of the slot.
void dropPendingRecord(db::Recordset& rs) {
  try {
    if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
  } catch (const text::RuntimeError&) {
    // The slot is unusable anyway; the caller already has the error that made it so.
  }
}

// A record is on disk once it is added, not with the data's next batch: a run killed later
// keeps every record it made, and the next run numbers itself after it. A save that fails is
// one more failed save of the record.
void saveNow(int& err, QString& message) {
  try {
    g().dbSlot[slotLog].commit();
  } catch (const text::RuntimeError& e) {
    err = e.number();
    message += e.description();
  }
}

void setFields(db::Recordset& rs, qint32 run, qint32 sequence, qint16 kind, const QString& subject1,
               const QString& subject2, const QString& subject3, const QString& action,
               const QString& message, qint16 status) {
  rs.setValue(QStringLiteral("L000"), run);
  rs.setValue(QStringLiteral("L001"), sequence);
  rs.setValue(QStringLiteral("I000"), kind);
  rs.setValue(QStringLiteral("D000"), now(kDateTimeFormat));
  rs.setValue(QStringLiteral("A010"), subject1);
  rs.setValue(QStringLiteral("A011"), subject2);
  rs.setValue(QStringLiteral("A012"), subject3);
  rs.setValue(QStringLiteral("I001"), status);
  rs.setValue(QStringLiteral("M010"), action);
  rs.setValue(QStringLiteral("M011"), message);
}

// Runs a write of the text logs' folder. A refusal of that folder is said once: the run goes on
// without the text logs, which would otherwise repeat it at every line.
template <typename Write>
void intoLogFolder(Write write) {
  ProcessState& s = g();
  if (!s.logRefusal.isEmpty()) return;
  try {
    write();
  } catch (const text::RuntimeError& e) {
    if (e.number() == kErrPermission) s.logRefusal = e.description();
    throw;
  }
}

}  // namespace

int M000LogAdd(qint16 kind, const QString& subject1, const QString& subject2,
               const QString& subject3, const QString& action, QString& message, qint16 status) {
  db::Recordset& rs = g().rsSlot[slotLog];
  const qint32 run = g().Lab8;
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral("<="), {run, kLastSequence});
  const qint32 sequence = nextSequence(rs, run);

  // A record that cannot be started leaves its error in message; the first field then fails
  // and that error goes to the caller.
  int err = 0;
  rsaddnew(slotLog, err, false, message);
  try {
    setFields(rs, run, sequence, kind, subject1, subject2, subject3, action, message, status);
  } catch (const text::RuntimeError&) {
    dropPendingRecord(rs);
    throw;
  }
  rsupdate(slotLog, err, false, message);
  if (err == 0) saveNow(err, message);
  if (err != 0) dropPendingRecord(rs);
  return err;
}

int M000LogAdd(qint16 kind, const QString& subject1, const QString& subject2,
               const QString& subject3, const QString& action, const QString& message,
               qint16 status) {
  QString copy = message;
  return M000LogAdd(kind, subject1, subject2, subject3, action, copy, status);
}

void logput(int mode, const QString& text) {
  ProcessState& s = g();
  if (mode == -1) {
    if (s.intLogNo != 0) return;
    intoLogFolder([] { prepareWeekdayLog(); });
    s.intLogNo = 1;
  } else if (mode == 0) {
    intoLogFolder([&] { appendEntry(text); });
    s.intLogNo = 1;
  }
}

void traceopen() {
  ProcessState& s = g();
  if (!fsofileexist(s.strAppPath + QStringLiteral("/Test.txt"))) return;
  const QDateTime start = s.clock->now();
  const QString path =
      fileIn(s.strLogDir, QStringLiteral("VQM_") + text::format(start, QStringLiteral("yymmdd")) +
                              QLatin1Char('-') + text::format(start, QStringLiteral("hhmmss")) +
                              QStringLiteral(".log"));
  intoLogFolder([&] {
    replaceFile(path, QByteArray());
    s.strTracePath = path;
    s.intTraceNo = 1;
  });
}

void traceclose() { g().intTraceNo = 0; }

void traceput(const QString& text) {
  const ProcessState& s = g();
  if (s.intTraceNo <= 0 || s.strTracePath.isEmpty()) return;
  try {
    appendLine(s.strTracePath, timeText() + text);
  } catch (const text::RuntimeError&) {
    // The trace is a diagnostic aid; the work goes on without the line.
  }
}

void maintetime(int mode) {
  if (mode != 0 && mode != 1) return;
  const QString path = fileIn(g().strDataDir, QStringLiteral("MainteTime.log"));
  if (mode == 0) {
    appendLine(path, now(kDateTimeFormat));
  } else {
    const QString found = os::findExisting(path);
    if (found.isEmpty() || !QFileInfo(found).isFile()) return;
    if (!QFile::remove(found)) fileError(kErrFileAccess, found);
  }
}

}  // namespace vqm
