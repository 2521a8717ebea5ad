// The district update's apply phase: each row's file is put into place (design documents) or
// handed to the hierarchy maintenance as district data; the files are registered in the
// download list once the run has got through them all.

#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"
#include "hierarchy_core/m200mnt.h"
#include "safety/m000cmp.h"
#include "update/maintediff.h"
#include "update/maintefilcopy.h"
#include "update/maintephases.h"
#include "update/mainterun.h"
#include "update/maintetiku.h"

#include "text/convert.h"
#include "text/format.h"

namespace vqm {
namespace {

using namespace diff;
using namespace tiku;

// The driver's direct slots of a district row: the learning file, the other file, the link
// database.
constexpr int kDirectSlots[] = {slotLearn, slotOther, slotLink};

QString cell(int col, int row) { return g().panel.SS(6).GetText(col, row).trimmed(); }

struct Row {
  int row = 0;
  QString path;        // column 1, as registered
  QString updateFile;  // the file applied: its database in the work folder, if this call made one
  QString name;        // the update file's name
};

// The user file last read from column 4 (until a district row has read one there is nothing
// to measure).
struct District {
  QString userFile;
};

void sizeLine(const QString& userFile) {
  if (userFile.isEmpty()) return;
  const qint64 length = fileLength(userFile);
  if (length < 0) return;
  logput(0, QStringLiteral("[Mainte]　ﾕｰｻﾞｰのﾌｧｲﾙｻｲｽﾞ(") +
                text::cstr(static_cast<double>(length) / 1024 / 1024) + QStringLiteral("MB)"));
}

void compact(const MainteRun& run, const QString& userFile) {
  const QString list = userFile + QLatin1Char('|');
  if (const auto& replaced = g().callees.M000Cmp) {
    replaced(run.mode, list);
  } else {
    M000Cmp(run.mode, list);
  }
}

int hierarchy(const QString& updateFile, QString& stdFile, QString& userFile, QString& linkFile,
              int& kindPos) {
  if (const auto& replaced = g().callees.M200Mnt) {
    return replaced(updateFile, stdFile, userFile, linkFile, kindPos, -1, 0);
  }
  return M200Mnt(updateFile, stdFile, userFile, linkFile, kindPos, -1, 0);
}

void closeDirect() {
  for (const int slot : kDirectSlots) {
    int err = 0;
    QString ignored;
    dbclose(slot, err, false, ignored);
  }
}

bool openSides(MainteRun& run, const QString& stdFile, const QString& userFile) {
  run.strPath = userFile;
  run.openDatabase(2);
  run.strPath = stdFile;
  run.openDatabase(1);
  // The hierarchy maintenance writes into both: without one the file is not applied, and the
  // run must not end as if it had been.
  if (run.dbSlots[1] > 0 && run.dbSlots[2] > 0) return true;
  if (g().intMainteErr == 0) g().intMainteErr = kStatusOpen;
  return false;
}

// Slot 12 is closed around the compaction and opened again for the kinds that follow.
void compactOpenUserFile(MainteRun& run, const QString& userFile) {
  run.closeDatabase(2);
  compact(run, userFile);
  run.strPath = userFile;
  run.openDatabase(2);
  if (run.dbSlots[2] <= 0 && g().intMainteErr == 0) g().intMainteErr = kStatusOpen;
}

bool compactionPoint(int kindPos) { return kindPos == 1 || kindPos == 6 || kindPos == 12; }

// Every kind of the file, one call each; a file of one kind takes one call.
void applyKinds(MainteRun& run, const Row& r, QString& stdFile, QString& userFile,
                QString& linkFile) {
  // Each file of all kinds is taken kind by kind from the first: the count the previous such
  // file left (12) would have the hierarchy maintenance refuse this one.
  int kindPos = 0;
  sizeLine(userFile);
  do {
    if (hierarchy(r.updateFile, stdFile, userFile, linkFile, kindPos) == -1) break;
    sizeLine(userFile);
    if (compacting() && compactionPoint(kindPos) && isLarge(fileLength(userFile))) {
      sizeLine(userFile);
      compactOpenUserFile(run, userFile);
    }
  } while (kindPos >= 1 && kindPos <= 11 && !stopped());
}

void districtRow(MainteRun& run, const Row& r, District& d) {
  QString userFile = cell(4, r.row);
  QString stdFile = cell(3, r.row);
  d.userFile = userFile;
  const bool sides = openSides(run, stdFile, userFile);
  openRegistered(run, QStringLiteral("T330"), slotLearn);
  openRegistered(run, QStringLiteral("T400"), slotOther);
  QString linkFile = openRegistered(run, QStringLiteral("LINK"), slotLink);
  if (Progress* p = progress()) {
    p->setStatusRowCount(statusRowOf(run.mode),
                         text::format(QString::number(r.row), QStringLiteral("@@@@@")));
  }
  if (sides) applyKinds(run, r, stdFile, userFile, linkFile);
  for (int i = 0; i < run.slotCount(); ++i) run.closeDatabase(i);
  closeDirect();
}

void designRow(MainteRun& run, const Row& r) {
  run.subject1 = r.name;
  run.status = kStatusStart;
  run.statusRecord();
  maintefilcopy(run.mode, r.row, r.updateFile);
  run.subject1 = r.name;
  run.status = kStatusEnd;
  run.statusRecord();
}

void endOfRow(MainteRun& run, const Row& r, District& d) {
  ProcessState& s = g();
  // A file the hierarchy maintenance passed over was not applied: it is not registered.
  if (s.intCancel == 0 && s.intMainteErr == 0 && s.intSkipFile != -1) run.processedFile(r.path);
  if (s.intSkipFile == -1) s.intMainteErr = 0;
  if (!compacting() || d.userFile.isEmpty()) return;
  sizeLine(d.userFile);
  if (r.row % 5 == 0 && isLarge(fileLength(d.userFile))) compact(run, d.userFile);
}

// Begins a row: false when the phase is to stop.
bool rowBegin() {
  ProcessState& s = g();
  if (s.intSkipFile == -1 || s.intMainteErr == -3) {
    s.intSkipFile = 0;
    s.intMainteErr = 0;
    return s.intCancel == 0;
  }
  return !stopped();
}

Row rowOf(MainteRun& run, int row) {
  Row r;
  r.row = row;
  r.path = cell(1, row);
  QString folder;
  M000SplitPath(r.path, folder, r.name);
  traceput(QStringLiteral(",[Mainte]　　") + r.name);
  r.updateFile = r.path;
  const QString work = workDatabase(run, r.name);
  if (run.workFiles.contains(work, Qt::CaseInsensitive)) {
    M000SplitPath(work, folder, r.name);
    r.updateFile = work;
  }
  return r;
}

void applyRows(MainteRun& run) {
  District d;
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (!rowBegin()) break;
    if (run.refused.contains(cell(1, row))) continue;
    const Row r = rowOf(run, row);
    if (isDesignDocument(r.name.toLower())) {
      designRow(run, r);
    } else {
      districtRow(run, r, d);
    }
    endOfRow(run, r, d);
  }
  run.registerProcessed();
}

}  // namespace

void mainteTikuApply(MainteRun& run) {
  traceput(QStringLiteral(",[Mainte]　地区改訂ﾒﾝﾃﾅﾝｽ実行"));
  run.guard([] { logput(0, QStringLiteral("[Mainte]　地区改訂ﾒﾝﾃﾅﾝｽ実行")); });
  failing(run, [&] { applyRows(run); });
}

}  // namespace vqm
