// The district update's version check: every row's file (an archive unpacked into the work
// folder first) is compared with the installed data; a file that cannot be applied is recorded
// and left out of the apply phase.

#include "update/maintetiku.h"

#include "common/pathutil.h"
#include "common/state.h"
#include "update/maintedat.h"
#include "update/maintediff.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include "os/paths.h"

#include <QFileInfo>

namespace vqm {

using namespace diff;

namespace tiku {

qint64 fileLength(const QString& path) {
  if (const auto& replaced = g().callees.fileLength) return replaced(path);
  const QString found = os::findExisting(path);
  return found.isEmpty() ? -1 : QFileInfo(found).size();
}

bool isLarge(qint64 length) { return length > kUserFileLimit; }

bool compacting() {
  const ProcessState& s = g();
  return (s.ProKubu == 15 || s.ProKubu == 18) && s.strIni[105] == QLatin1String("1");
}

bool isDesignDocument(const QString& lowerName) {
  return lowerName.startsWith(QStringLiteral("vq金入設計書")) &&
         lowerName.endsWith(QLatin1String(".mdb"));
}

}  // namespace tiku

namespace {

using namespace tiku;

QString cell(int col, int row) { return g().panel.SS(6).GetText(col, row).trimmed(); }

// A file the comparison did not let through is left out of the apply phase; the refusal of a
// newer file is a decision, any other outcome a failure.
void notApplied(MainteRun& run, const QString& path, qint32 err, const QString& message) {
  run.subject1 = path;
  run.action = QStringLiteral("ﾊﾞｰｼﾞｮﾝ比較");
  run.message = comparisonMessage(err, message);
  run.writeRecord(err == -3 ? 0 : 1);
  run.status = 0;
  run.refused << path;
}

void compare(MainteRun& run, int row, int kind, const QString& database) {
  QString message;
  const qint32 err = compareData(run, kind, database, cell(3, row), cell(4, row), message);
  if (err != 0) notApplied(run, cell(1, row), err, message);
}

void checkRows(MainteRun& run) {
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (!run.checkRowBegin()) break;
    const QString path = cell(1, row);
    QString folder;
    QString file;
    M000SplitPath(path, folder, file);
    if (!fileNameOf(path).endsWith(QLatin1String(".lzh"))) {
      compare(run, row, run.mode, path);
      continue;
    }
    const QString database = workDatabase(run, file);
    if (!unpack(run, path, database) || stopped()) break;
    compare(run, row, run.mode + 100, database);
  }
}

}  // namespace

void mainteTikuCheck(MainteRun& run) {
  failing(run, [&] { checkRows(run); });
}

}  // namespace vqm
