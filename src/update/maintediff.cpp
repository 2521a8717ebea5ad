// The differential update's version check: every update archive is unpacked once into the work
// folder and its database compared with the installed data; a file that cannot be applied is
// recorded once and left out of the apply phase.

#include "update/maintediff.h"

#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/state.h"
#include "update/maintedat.h"
#include "update/maintephases.h"
#include "update/mainterun.h"

#include "os/paths.h"
#include "text/error.h"

namespace vqm {
namespace diff {

QString fileNameOf(const QString& path) {
  const QString found = os::findExisting(path);
  return M000FsoFileName(found.isEmpty() ? path : found).toLower();
}

bool isUpdateFile(const QString& lowerName) {
  if (lowerName.size() != 8) return false;
  for (int i = 0; i < 4; ++i) {
    if (!lowerName[i].isDigit() || lowerName[i].unicode() > u'9') return false;
  }
  const QString extension = lowerName.mid(4);
  return extension == QLatin1String(".lzh") || extension == QLatin1String(".mdb");
}

bool isDueUpdate(const QString& fileName) { return fileName.left(4) > g().strMainte[3]; }

int unitPriceKind(const QString& lowerName) {
  if (lowerName.startsWith(QStringLiteral("基礎単価"))) return 101;
  if (lowerName.startsWith(QStringLiteral("単価表"))) return 106;
  return 0;
}

QString workDatabase(const MainteRun& run, const QString& fileName) {
  const qsizetype dot = fileName.indexOf(u'.');
  return run.strWorkDir + (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".mdb");
}

bool unlhaIntoWork(const MainteRun& run, const QString& archive, int& result) {
  const QChar quote(u'"');
  const QString command = QStringLiteral("E ") + quote + archive + quote + QLatin1Char(' ') +
                          quote + run.strWorkDir + quote + QStringLiteral(" -ncm");
  // Without a work folder nothing is unpacked, least of all into the root.
  return !run.strWorkDir.isEmpty() && writeWorkFiles(unpackedFiles(archive, run.strWorkDir), [&] {
    result = g().unlha.Unlha(command);
    return result == 0;
  });
}

void unpackFailed(MainteRun& run, const QString& archive, int result) {
  ProcessState& s = g();
  traceput(QStringLiteral(",[Mainte]　") + archive + QLatin1Char(' ') + s.unlha.lastError());
  run.subject1 = archive;
  run.status = kStatusUnpack;
  run.unpackResult = result;
  run.statusRecord();
  s.intMainteErr = kStatusUnpack;
}

bool unpack(MainteRun& run, const QString& archive, const QString& database) {
  int result = 0;
  if (!unlhaIntoWork(run, archive, result)) {
    unpackFailed(run, archive, result);
    return false;
  }
  traceput(QStringLiteral(",[Mainte]　解凍:") + archive);
  if (!run.workFiles.contains(database, Qt::CaseInsensitive)) run.workFiles << database;
  return true;
}

bool among(const QString& code, std::initializer_list<const char*> codes) {
  for (const char* c : codes) {
    if (code == QLatin1String(c)) return true;
  }
  return false;
}

std::pair<QString, QString> installedFiles() {
  QString stdFile, stdTable, userFile, userTable;
  m000filmntsys(QStringLiteral("T154"), stdFile, stdTable, userFile, userTable);
  return {stdFile, userFile};
}

bool stopped() { return g().intMainteErr != 0 || g().intCancel != 0; }

void failing(MainteRun& run, const std::function<void()>& work) {
  try {
    work();
  } catch (const text::RuntimeError& e) {
    run.errorRecord(e.number(), e.description());
    if (g().intMainteErr == 0) g().intMainteErr = e.number() != 0 ? e.number() : kStatusUnpack;
  }
}

}  // namespace diff

namespace {

using namespace diff;

const QString kRefusal = QStringLiteral("ﾊﾞｰｼﾞｮﾝ比較");

// The file of the row is not applied; its reason is a record of its own.
void refuse(MainteRun& run, const QString& path, const QString& message) {
  run.subject1 = path;
  run.action = kRefusal;
  run.message = message;
  run.writeRecord(1);
  run.status = 0;
  run.refused << path;
}

struct Checked {
  QString path;      // the grid's column 1
  QString database;  // the database compared
  int kind = 0;      // MainteDat's kind: the mode, + 100 for a database unpacked here
};

// The database to compare for the row; false when the row carries none or the run stops.
bool prepare(MainteRun& run, const QString& name, Checked& c) {
  const bool archive = name.endsWith(QLatin1String(".lzh"));
  if (isUpdateFile(name)) {
    const QString no = name.left(4);
    if (!archive) {
      c.database = c.path;
      return true;
    }
    c.database = run.strWorkDir + no + QStringLiteral(".mdb");
    c.kind = 100;
    // Rows of one archive follow each other: it is unpacked once.
    if (no == run.lastNo && run.workFiles.contains(c.database, Qt::CaseInsensitive)) return true;
    if (!unpack(run, c.path, c.database)) return false;
    run.lastNo = no;
    return true;
  }
  if (unitPriceKind(name) == 0) return false;
  if (archive) {
    c.database = workDatabase(run, name);
    c.kind = 100;
    return unpack(run, c.path, c.database);
  }
  if (!name.endsWith(QLatin1String(".mdb"))) return false;
  c.database = c.path;
  return true;
}

// The comparison of the row's database; false when it refused the file. An update database
// holds tables of every data file, so it is compared with the installed standard file, which
// holds its marker row, whatever table the row names (a base-price table's row names the
// base-price file, which has none).
bool compared(MainteRun& run, int row, const Checked& c, bool update) {
  const ui::Sheet& grid = g().panel.SS(0);
  const QString standard =
      update && !g().strStdMdb.isEmpty() ? g().strStdMdb : grid.GetText(4, row).trimmed();
  QString message;
  const qint32 err =
      compareData(run, c.kind, c.database, standard, grid.GetText(6, row).trimmed(), message);
  if (err == 0) return true;
  refuse(run, c.path, comparisonMessage(err, message));
  return false;
}

}  // namespace

namespace {

void checkRows(MainteRun& run) {
  ProcessState& s = g();
  run.pwdKind = 2;
  // A database of that number in the work folder may be an earlier run's: unpack afresh.
  run.lastNo.clear();
  // The first due update number not applied: the later ones would bury its changes for good.
  // One applied before holds nothing back when it is refused again.
  QString blocked;
  // An update database is one data version: its first row checks it for all its rows.
  QStringList passed;
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (!run.checkRowBegin()) break;
    Checked c;
    c.path = s.panel.SS(0).GetText(1, row).trimmed();
    if (run.refused.contains(c.path) || passed.contains(c.path)) continue;
    const QString name = fileNameOf(c.path);
    const bool update = isUpdateFile(name);
    if (update && !blocked.isEmpty() && name.left(4) > blocked) {
      refuse(run, c.path,
             QStringLiteral("差分ﾃﾞｰﾀ") + blocked +
                 QStringLiteral("が適用されていないため、適用しません。"));
      continue;
    }
    if (!prepare(run, name, c)) {
      if (stopped()) break;
      continue;
    }
    if (stopped()) break;
    c.kind += run.mode;
    if (compared(run, row, c, update)) {
      if (update) passed << c.path;
    } else if (update && isDueUpdate(name) && (blocked.isEmpty() || name.left(4) < blocked)) {
      blocked = name.left(4);
    }
  }
}

}  // namespace

void mainteDiffCheck(MainteRun& run) {
  failing(run, [&] { checkRows(run); });
}

}  // namespace vqm
