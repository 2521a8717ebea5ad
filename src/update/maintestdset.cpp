#include "update/maintestdset.h"

#include "common/diskfull.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/state.h"
#include "update/maintelzhsize.h"
#include "update/mainterun.h"
#include "update/versionup.h"

#include "lha/lha.h"
#include "os/dbfiles.h"
#include "os/paths.h"
#include "os/temporaries.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace vqm {
namespace {

QString nowText() { return g().clock->now().toString(QStringLiteral("hh:mm:ss")); }

void trace(const QString& text) {
  traceput(QLatin1Char(',') + text + QLatin1Char('[') + nowText() + QLatin1Char(']'));
}

// The two files of the set, their backups and what this call has put in their place.
struct StdSet {
  QString folder;                 // as it exists on disk, ending in "/"
  std::array<QString, 2> names;   // vq標準.mdb, vq標準2.mdb
  std::array<bool, 2> installed;  // a new file stands under the name

  QString file(std::size_t i) const { return folder + names[i]; }
  QString backup(std::size_t i) const {
    return folder + (QStringLiteral("BAK_") + names[i]).toLower();
  }
  // Beside the file, so that the rename into place stays on one volume.
  QString staged(std::size_t i) const { return os::stagedSetFile(file(i)); }
};

StdSet setOf(const QString& stdPath) {
  QString folder;
  QString name;
  M000SplitPath(stdPath, folder, name);
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  const qsizetype dot = name.indexOf(u'.');
  QString second = name;
  second.insert(dot < 0 ? name.size() : dot, u'2');
  return {os::resolvePath(folder), {name, second}, {false, false}};
}

bool removeExisting(const QString& path) {
  const QString found = os::findExisting(path);
  return found.isEmpty() || os::removeWithJournal(found);
}

bool renameOver(const QString& from, const QString& to) {
  return os::renameWithJournal(from, to, os::Existing::Replaced);
}

// The installed files under their own names again; a new file without a backup goes too.
// The first file's backup goes last: while it is there, the set counts as unfinished.
void restoreBackups(StdSet& set) {
  for (std::size_t i = set.names.size(); i-- > 0;) {
    const QString backup = os::findExisting(set.backup(i));
    if (backup.isEmpty() && !set.installed[i]) continue;
    removeExisting(set.file(i));
    set.installed[i] = false;
    if (!backup.isEmpty() && !renameOver(backup, set.file(i))) {
      traceput(QStringLiteral(",[Mainte]　復元失敗:") + backup);
    }
  }
}

void unpackFailed(MainteRun& run, StdSet& set, const QString& archive, const QString& message) {
  restoreBackups(set);
  g().intMainteErr = -1;
  run.subject1 = archive;
  run.action = QStringLiteral("標準.mdb更新中");
  run.message = message;
  run.writeRecord(1);
}

void infoRecord(MainteRun& run, const QString& subject, const QString& action) {
  run.subject1 = subject;
  run.action = action;
  run.writeRecord(0);
}

// A runtime error is recorded and fails the run; the steps go on.
template <typename Step>
void guarded(MainteRun& run, Step step) {
  try {
    step();
  } catch (const text::RuntimeError& e) {
    run.errorRecord(e.number(), e.description());
    g().intMainteErr = e.number();
  }
}

qint32 standardSize(MainteRun& run, const QString& archive) {
  qint32 size = 0;
  guarded(run, [&] { maintelzhsize(archive, size); });
  return size;
}

void showUnpacking(const QString& archive, const QString& folder) {
  Progress* window = progress();
  if (window == nullptr) return;
  // Only the window with a progress line (Q001F) shows the shorter text there.
  window->setProgressText(QStringLiteral("解凍中\r") + archive + QStringLiteral("→") + folder,
                          QStringLiteral("標準データ　解凍中"));
}

const QString kUnpackFailed = QStringLiteral("解凍に失敗");

// The archive's standard files, each unpacked beside its place; none is in place yet. failure
// is the report when that fails.
bool unpackStaged(const StdSet& set, const QString& archive, QString& failure) {
  try {
    lha::Unpacker unpacker(archive);
    for (std::size_t i = 0; i < set.names.size(); ++i) {
      try {
        unpacker.find(set.names[i]);
      } catch (const lha::Error& e) {
        if (e.kind() == lha::ErrorKind::NotFound && i > 0) continue;
        throw;
      }
      unpacker.unpack(set.names[i], set.staged(i));
    }
    return true;
  } catch (const lha::Error& e) {
    traceput(QStringLiteral(",[Mainte]　") + e.message());
    failure = unpackFailure(kUnpackFailed, set.folder, e);
    return false;
  }
}

// The staged files replace the installed names, the first only when its length is the
// archive's. failure names the file that could not take its place, and why.
bool installStaged(StdSet& set, qint64 expected, QString& failure) {
  if (QFileInfo(set.staged(0)).size() != expected) return false;
  for (std::size_t i = 0; i < set.names.size(); ++i) {
    if (!QFileInfo::exists(set.staged(i))) continue;
    removeExisting(set.file(i));
    if (const int err = os::placeWhole(set.staged(i), set.file(i)); err != 0) {
      failure = kUnpackFailed + QLatin1Char(' ') + text::writeFailureText(set.file(i), err);
      return false;
    }
    set.installed[i] = true;
  }
  return true;
}

bool install(MainteRun& run, StdSet& set, const QString& archive, const QString& shown,
             QString& failure) {
  failure = kUnpackFailed;
  const QString found = os::findExisting(archive);
  const qint32 size = found.isEmpty() ? 0 : standardSize(run, found);
  if (size <= 0) return false;
  showUnpacking(shown, set.folder);
  trace(QStringLiteral("「vq標準.LZH」解凍開始:"));
  const bool unpacked = unpackStaged(set, found, failure);
  if (unpacked) trace(QStringLiteral("「vq標準.LZH」解凍成功:"));
  const bool done = unpacked && installStaged(set, size, failure);
  for (std::size_t i = 0; i < set.names.size(); ++i) QFile::remove(set.staged(i));
  return done;
}

void recordSplit(const StdSet& set) {
  ProcessState& s = g();
  s.blnStdSplit = !os::findExisting(set.file(1)).isEmpty();
  if (!s.blnStdSplit) return;
  trace(QStringLiteral("★標準分割セット「vq標準2.mdb」:"));
  s.strStdMdb = set.file(0);
  s.strStdMdb2 = set.file(1);
}

// The labour-rate text files are made again from the new set at the end of the run.
void clearLabourRateTexts() {
  ProcessState& s = g();
  const QString folder = os::findExisting(s.strPDPath + s.strOEMName + QStringLiteral("/Vq標準/"));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  // One that a link leads elsewhere may hold the user's files: the texts are written over all
  // the same.
  emptyFolder(folder, s.strPDPath, os::OpenFolder::Files::Every);
  s.strUpdTables = QStringLiteral("削除済み");
}

}  // namespace

void takeBackUnfinishedSet(const QString& stdPath) {
  const StdSet set = setOf(stdPath);
  const bool unfinished = !os::findExisting(set.backup(0)).isEmpty();
  // As restoreBackups: the first file's backup, the sign, goes back last.
  for (std::size_t i = set.names.size(); i-- > 0;) {
    const QString backup = os::findExisting(set.backup(i));
    if (backup.isEmpty()) continue;
    if (!unfinished) {
      // A finished installation removes the first file's backup first: the second's is the
      // old file of a set that stands.
      os::removeWithJournal(backup);
      continue;
    }
    const QString file = os::findExisting(set.file(i));
    // One rename replaces whatever stands under the name: a kill leaves either the backup or
    // the file back in its place.
    if (renameOver(backup, file.isEmpty() ? set.file(i) : file)) {
      traceput(QStringLiteral(",[Mainte]　中断された標準ｾｯﾄの復元:") + backup);
    } else {
      traceput(QStringLiteral(",[Mainte]　復元失敗:") + backup);
    }
  }
}

void maintestdset(MainteRun& run, QString& archivePath, const QString& stdPath) {
  ProcessState& s = g();
  StdSet set = setOf(stdPath);
  infoRecord(run, archivePath, QStringLiteral("圧縮ﾌｧｲﾙの解凍開始"));
  QString failure;
  if (!install(run, set, archivePath, archivePath, failure)) {
    return unpackFailed(run, set, archivePath, failure);
  }
  infoRecord(run, archivePath, QStringLiteral("圧縮ﾌｧｲﾙの解凍終了"));

  recordSplit(set);
  guarded(run, [&] { run.singleSet(); });
  clearLabourRateTexts();

  // A set that failed to merge is not converted: it goes back as a whole.
  if (s.intMainteErr == 0) mainteVersionUp(run, set.file(0));
  if (s.intMainteErr != 0 || s.intCancel != 0) {
    restoreBackups(set);
    recordSplit(set);
    return;
  }
  // The first file's backup first: the set stands once it is gone.
  for (std::size_t i = 0; i < set.names.size(); ++i) removeExisting(set.backup(i));
  infoRecord(run, QString(), QStringLiteral("vq標準.mdb 更新しました。"));
}

}  // namespace vqm
