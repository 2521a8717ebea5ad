// The standard revision's apply phase: each hierarchy data file of the CD goes to the
// hierarchy maintenance, the user rows listed before the revision are carried into the new
// standard data after the last row, and the files are registered in the download list once
// the CD's row loop got through them all. The calls after the CDs (cdc -1, -2, -3) convert,
// check or delete the user rows under "@" codes.

#include "appliers/make10.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"
#include "hierarchy_core/m200mnt.h"
#include "update/maintediff.h"
#include "update/maintehyokaihen.h"
#include "update/maintephases.h"
#include "update/mainterun.h"
#include "update/maintestd.h"

#include "os/paths.h"
#include "text/format.h"

#include <QDir>

#include <array>

namespace vqm {
namespace {

using namespace stdrev;
using diff::among;
using diff::fileNameOf;
using diff::stopped;

constexpr int kIncoming = 0;  // slot 20
constexpr int kStandard = 1;  // slot 11
constexpr int kUser = 2;      // slot 12

// The hierarchy file kinds, first match on the lower-cased name; the user-side kinds apply to
// the user file with the standard file as the other side.
struct FileKind {
  const char* prefix;
  int kind;
};
constexpr std::array<FileKind, 10> kKinds = {{{"基礎単価", 101},
                                              {"単価表", 106},
                                              {"ﾕｰｻﾞｰ基礎単価", 201},
                                              {"ﾕｰｻﾞｰ単価表", 206},
                                              {"対応ｺｰﾄﾞ基礎単価", 121},
                                              {"対応ｺｰﾄﾞ単価表", 126},
                                              {"帳票パターン", 108},
                                              {"コード付け替え定義", 108},
                                              {"発注者", 109},
                                              {"単価地区対応表", 109}}};

int kindOf(const QString& lowerName) {
  if (!lowerName.endsWith(QLatin1String(".mdb"))) return 0;
  for (const FileKind& k : kKinds) {
    if (lowerName.startsWith(QString::fromUtf8(k.prefix))) return k.kind;
  }
  return 0;
}

bool userSide(int kind) { return kind == 201 || kind == 206; }

std::size_t at(int i) { return static_cast<std::size_t>(i); }
bool dbOpen(const MainteRun& run, int i) { return run.dbSlots[at(i)] > 0; }
bool tableOpen(const MainteRun& run, int i) { return run.rsSlots[at(i)] > 0; }

void openFile(MainteRun& run, int i, const QString& path) {
  run.strPath = path;
  run.openDatabase(i);
}

void closeDatabases(MainteRun& run) {
  for (int i = 0; i < 3; ++i) run.closeDatabase(i);
}

void closeTables(MainteRun& run) {
  for (int i = 0; i < 3; ++i) run.closeTable(i);
}

void openTable(MainteRun& run, int i, const QString& table) {
  run.strTable = table;
  run.openTable(i);
}

// The hierarchy maintenance gets the data files of T330 and the link database besides the
// standard and user files; their opening is its own concern.
QString openDirect(const QString& table, int slot) {
  QString file;
  QString name;
  QString userFile;
  QString userTable;
  m000filmntsys(table, file, name, userFile, userTable);
  int err = 0;
  QString ignored;
  if (!file.isEmpty()) dbopen(file, slot, false, err, false, ignored);
  return file;
}

void closeDirect(int slot) {
  int err = 0;
  QString ignored;
  dbclose(slot, err, false, ignored);
}

void hierarchyFile(MainteRun& run, int row, const QString& path, int kind, int& kindPos) {
  ProcessState& s = g();
  const QString userFile = cell(4, row);
  const QString stdFile = cell(3, row);
  openFile(run, kUser, userFile);
  openFile(run, kStandard, stdFile);
  openDirect(QStringLiteral("T330"), slotLearn);
  QString linkFile = openDirect(QStringLiteral("LINK"), slotLink);
  if (Progress* p = progress()) {
    p->setStatusRowCount(statusRowOf(run.mode),
                         text::format(QString::number(row), QStringLiteral("@@@@@")));
  }
  QString other = userSide(kind) ? stdFile : userFile;
  QString target = userSide(kind) ? userFile : stdFile;
  if (s.callees.M200Mnt) {
    s.callees.M200Mnt(path, other, target, linkFile, kindPos, 0, kind);
  } else {
    M200Mnt(path, other, target, linkFile, kindPos, 0, kind);
  }
  closeDatabases(run);
  closeDirect(slotLearn);
  closeDirect(slotLink);
}

// Without the copy option the new standard rows are read from a database of the CD: the
// standard set beside the base-price or unit-price files, or the row's own file. "" when the
// folder holds none of them.
QString sourceOf(const MainteRun& run, int row) {
  QString folder;
  QString name;
  M000SplitPath(cell(1, row), folder, name);
  const QString dir = os::findExisting(folder);
  if (dir.isEmpty()) return QString();
  for (const char* pattern : {"基礎単価*.*", "単価表*.*"}) {
    const QStringList found = QDir(dir).entryList({QString::fromUtf8(pattern)}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase);
    if (found.isEmpty()) continue;
    const QString extension = found.first().right(3).toLower();
    if (extension == QLatin1String("lzh")) return run.strWorkDir + QStringLiteral("vq標準.mdb");
    if (extension == QLatin1String("mdb")) {
      return folder + (row == 1 ? QStringLiteral("vq標準.mdb") : name);
    }
    // Any other file is opened by its full path, never relative to the working folder.
    return folder + found.first();
  }
  return QString();
}

// After the last row: the listed user rows carried into the new standard data, table by table.
void carryOver(MainteRun& run, int source, const QString& sourcePath) {
  ProcessState& s = g();
  for (const QString& name : s.dbSlot[at(run.dbSlots[at(source)])].tableNames()) {
    if (stopped()) break;
    if (!name.startsWith(QLatin1String("T1"), Qt::CaseInsensitive)) continue;
    const QString code = name.mid(2, 2);
    if (source == kIncoming) openTable(run, kIncoming, QStringLiteral("T1") + code);
    openTable(run, kStandard, QStringLiteral("T1") + code);
    openTable(run, kUser, QStringLiteral("T2") + code);
    // A table missing on one side has nothing to carry; what did open is closed before the
    // next table opens.
    const bool open = tableOpen(run, source) && tableOpen(run, kStandard) && tableOpen(run, kUser);
    if (open && among(code, {"14", "24", "44", "54", "64", "84", "74"})) {
      run.subject1 = sourcePath;
      run.subject2 = QStringLiteral("T2") + code;
      run.status = kStatusStart;
      run.statusRecord();
      make10(code.toInt(), menteFolder());
    }
    closeTables(run);
  }
}

// Opens the row's user and standard files and the source of the new standard rows; runs the
// carry-over on the last row.
void sidesAndCarryOver(MainteRun& run, int row) {
  openFile(run, kUser, cell(4, row));
  openFile(run, kStandard, cell(3, row));
  int source = kStandard;
  QString sourcePath = cell(3, row);
  if (!copying()) {
    source = kIncoming;
    sourcePath = sourceOf(run, row);
    run.pwdKind = 2;
    if (!sourcePath.isEmpty()) openFile(run, kIncoming, sourcePath);
  }
  const bool open = dbOpen(run, kUser) && dbOpen(run, kStandard) && dbOpen(run, source);
  if (open && row == run.lastRow()) carryOver(run, source, sourcePath);
  closeDatabases(run);
}

// The database a row applies: the one this call's check put into the work folder for it (an
// unpacked archive or a copy converted by the version-up), or the listed file.
QString rowDatabase(const MainteRun& run, int row) {
  const QString listed = cell(1, row);
  QString folder;
  QString name;
  M000SplitPath(listed, folder, name);
  traceput(QStringLiteral(",[Mainte]　　") + name);
  const QString work = diff::workDatabase(run, name);
  if (run.workFiles.contains(work, Qt::CaseInsensitive)) return work;
  return listed;
}

void applyRows(MainteRun& run) {
  ProcessState& s = g();
  int kindPos = 0;
  for (int row = run.startRow; row <= run.lastRow(); ++row) {
    if (s.intSkipFile == -1) {
      s.intSkipFile = 0;
      s.intMainteErr = 0;
      if (s.intCancel != 0) break;
    } else if (stopped()) {
      break;
    }
    const QString listed = cell(1, row);
    const QString path = os::findExisting(rowDatabase(run, row));
    const bool refused = run.refused.contains(listed);
    const int kind = path.isEmpty() || refused ? 0 : kindOf(fileNameOf(path));
    if (kind != 0) hierarchyFile(run, row, path, kind, kindPos);
    sidesAndCarryOver(run, row);
    // A file refused as newer, or passed over by the hierarchy maintenance, is not processed.
    if (!stopped() && s.intSkipFile != -1 && !refused) run.processedFile(listed);
    if (s.intSkipFile == -1) s.intMainteErr = 0;
  }
  run.registerProcessed();
}

// --- the calls after the CDs ---

int startStatusOf(int cdc) {
  switch (cdc) {
    case -1:
      return kStatusConvertStart;
    case -2:
      return kStatusCheckStart;
    case -3:
      return kStatusDeleteStart;
    default:
      return 0;
  }
}

void userRows(MainteRun& run) {
  if (run.lastRow() < 1) return;
  const QString userFile = cell(4, 1);
  openFile(run, kUser, userFile);
  if (!dbOpen(run, kUser)) return;
  for (const QString& name : g().dbSlot[slotUser].tableNames()) {
    if (stopped()) break;
    if (!name.startsWith(QLatin1String("T2"), Qt::CaseInsensitive)) continue;
    const QString code = name.mid(2, 2);
    openTable(run, kUser, QStringLiteral("T2") + code);
    if (!tableOpen(run, kUser)) continue;
    int found = 0;
    if (among(code, {"14", "24", "44", "53", "54", "64", "84", "74"})) {
      const int status = startStatusOf(run.cdc);
      if (status == 0) {
        msgwarn(QStringLiteral("予期しない select 文です。[vqmsabn] 30 (mainte) cdc = ") +
                QString::number(run.cdc));
      } else {
        run.subject1 = userFile;
        run.subject2 = run.strTable;
        run.status = status;
        run.statusRecord();
      }
      maintehyokaihen(code.toInt(), run.cdc, found);
    }
    run.closeTable(kUser);
    if (run.cdc == -2 && found == 1) {
      run.cdc = -10;
      break;
    }
  }
  run.closeDatabase(kUser);
}

}  // namespace

void mainteStdApply(MainteRun& run) {
  if (run.cdc < 0) {
    diff::failing(run, [&] { userRows(run); });
    return;
  }
  traceput(QStringLiteral(",[Mainte]　標準改訂ﾒﾝﾃﾅﾝｽ実行"));
  run.guard([] { logput(0, QStringLiteral("[Mainte]　標準改訂ﾒﾝﾃﾅﾝｽ実行")); });
  diff::failing(run, [&] { applyRows(run); });
}

}  // namespace vqm
