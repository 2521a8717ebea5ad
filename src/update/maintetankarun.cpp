// The unit-price revision: the grid's hierarchy files (base prices, user base prices, user
// price patterns) go to the hierarchy maintenance, the yearly base-price and rental-price files
// are installed; the files processed are registered in the download list once the row loop
// got through them all.

#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/sschk.h"
#include "common/state.h"
#include "hierarchy_core/m200mnt.h"
#include "update/maintedat.h"
#include "update/maintediff.h"
#include "update/maintephases.h"
#include "update/mainterun.h"
#include "update/maintetanka.h"

#include "text/format.h"

namespace vqm {
namespace {

using diff::failing;
using diff::stopped;

QString cell(int col, int row) { return g().panel.SS(2).GetText(col, row).trimmed(); }

int kindOf(int row) { return m000sschk(false, row, QString()); }

bool hierarchyKind(int kind) {
  return kind == kBasePrices || kind == kUserBasePrices || kind == kUserPricePattern;
}

QString fileName(const QString& path) {
  QString folder;
  QString file;
  M000SplitPath(path, folder, file);
  return file;
}

// A file the comparison does not let through is recorded once and left out of the apply phase.
void refuse(MainteRun& run, const QString& path, const QString& message) {
  run.subject1 = path;
  run.action = QStringLiteral("ﾊﾞｰｼﾞｮﾝ比較");
  run.message = message;
  run.writeRecord(1);
  run.status = 0;
  run.refused << path;
}

void checkRow(MainteRun& run, int row) {
  const QString path = cell(1, row);
  QString message;
  const qint32 err = compareData(run, run.mode, path, cell(4, row), cell(5, row), message);
  if (err != 0) refuse(run, path, comparisonMessage(err, message));
}

void checkRows(MainteRun& run) {
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (!run.checkRowBegin()) break;
    if (hierarchyKind(kindOf(row))) checkRow(run, row);
  }
}

void showRow(const MainteRun& run, int row) {
  if (Progress* p = progress()) {
    p->setStatusRowCount(statusRowOf(run.mode),
                         text::format(QString::number(row), QStringLiteral("@@@@@")));
  }
}

// The file handed to the hierarchy maintenance: the copy the version-up converted, else the
// file itself.
QString updateFileOf(const MainteRun& run, const QString& path) {
  const QString work = run.strWorkDir + fileName(path);
  return run.workFiles.contains(work, Qt::CaseInsensitive) ? work : path;
}

void closeSlot(int slot) {
  int err = 0;
  QString ignored;
  dbclose(slot, err, false, ignored);
}

const char16_t* hierarchyTrace(int kind) {
  switch (kind) {
    case kBasePrices:
      return u" 101 基礎単価";
    case kUserBasePrices:
      return u" 201ﾕｰｻﾞｰ基礎単価";
    default:
      return u" 214 単価ﾊﾟﾀｰﾝ";
  }
}

// Returns the file processed.
QString hierarchyRow(MainteRun& run, int row, int kind, int& kindPos) {
  ProcessState& s = g();
  traceput(QStringLiteral(",[Mainte]") + QString::number(row) +
           QString::fromUtf16(hierarchyTrace(kind)));
  if (kind == kUserBasePrices) {
    run.guard([] { logput(0, QStringLiteral("[Mainte]　基礎単価      201ﾕｰｻﾞｰ基礎単価")); });
  }
  const QString path = cell(1, row);
  const QString updateFile = updateFileOf(run, path);
  for (const int i : {2, 1}) {
    run.strPath = run.fileCell(i, row).trimmed();
    if (!run.strPath.isEmpty()) run.openDatabase(i);
  }
  openRegistered(run, QStringLiteral("T330"), slotLearn);
  QString linkFile = openRegistered(run, QStringLiteral("LINK"), slotLink);
  showRow(run, row);
  const QString stdFile = cell(4, row);
  const QString userFile = cell(5, row);
  // The base prices are the standard side's; the user's files are the user side's.
  QString other = kind == kBasePrices ? userFile : stdFile;
  QString target = kind == kBasePrices ? stdFile : userFile;
  if (s.callees.M200Mnt) {
    s.callees.M200Mnt(updateFile, other, target, linkFile, kindPos, 0, kind);
  } else {
    M200Mnt(updateFile, other, target, linkFile, kindPos, 0, kind);
  }
  for (int i = 0; i < run.slotCount(); ++i) run.closeDatabase(i);
  closeSlot(slotLearn);
  closeSlot(slotLink);
  return path;
}

QString yearlyRow(MainteRun& run, int row) {
  traceput(QStringLiteral(",[Mainte]") + QString::number(row) +
           QStringLiteral(" 100,150 基礎単価 損料単価"));
  run.subject1 = fileName(cell(1, row));
  run.status = kStatusStart;
  run.statusRecord();
  showRow(run, row);
  QString processed;
  int mode = run.mode;
  int at = row;
  maintetanka(mode, at, processed);
  return processed;
}

// The end of a row: the file it processed is noted for the download list, unless the run
// failed, was cancelled or the file was refused. A row that processed nothing notes nothing.
void rowDone(MainteRun& run, const QString& processed) {
  ProcessState& s = g();
  if (!processed.isEmpty()) {
    if (!stopped() && s.intSkipFile != -1) run.processedFile(processed);
    traceput(QStringLiteral(",[Mainte]　　") + fileName(processed));
  }
  // A file the version tests refused does not stop the run.
  if (s.intSkipFile == -1) s.intMainteErr = 0;
}

void applyRows(MainteRun& run) {
  ProcessState& s = g();
  int kindPos = 0;
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (!run.checkRowBegin()) break;
    const int kind = kindOf(row);
    if (kind == kNoSuchFile || kind == kNoUnitPriceFile) {
      // Passed over without a record; the run goes on.
      run.status = kind == kNoSuchFile ? kStatusFileMissing : kStatusNoPattern;
      run.statusRecord();
      s.intMainteErr = 0;
      continue;
    }
    QString processed;
    if (run.refused.contains(cell(1, row))) {
      // Refused by the version check: neither applied nor registered.
    } else if (hierarchyKind(kind)) {
      processed = hierarchyRow(run, row, kind, kindPos);
    } else if (kind == kYearlyBasePrices || kind == kYearlyRentalPrices) {
      processed = yearlyRow(run, row);
    } else if (kind != kNoName) {
      msgwarnSelect(QStringLiteral("vqmsabn"), 32, QStringLiteral("mainte"),
                    QStringLiteral("m000sschk(0, row, **)"), QString::number(kind));
    }
    rowDone(run, processed);
  }
  run.registerProcessed();
}

}  // namespace

void mainteTankaCheck(MainteRun& run) {
  failing(run, [&] { checkRows(run); });
}

void mainteTankaApply(MainteRun& run) {
  traceput(QStringLiteral(",[Mainte]　単価改訂ﾒﾝﾃﾅﾝｽ実行"));
  run.guard([] { logput(0, QStringLiteral("[Mainte]　単価改訂ﾒﾝﾃﾅﾝｽ実行")); });
  failing(run, [&] { applyRows(run); });
}

}  // namespace vqm
