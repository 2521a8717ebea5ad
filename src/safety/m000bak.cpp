#include "safety/m000bak.h"

#include "common/diskfull.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/state.h"
#include "safety/escape.h"

#include "lha/lha.h"
#include "os/files.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/temporaries.h"
#include "text/cp932.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <optional>

namespace vqm {
namespace {

const QString kManifest = QStringLiteral("VqBack.Txt");
const QString kBusy = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ中...");

void trace(const QString& text) { traceput(QStringLiteral(",[M000Bak]") + text); }

void progressText(const QString& panel) {
  if (Progress* p = progress()) p->setProgressText(panel, kBusy);
  g().events.doEvents();
}

void logFile(int ind, const QString& path, const QString& action) {
  try {
    M000LogAdd(static_cast<qint16>(ind), path, QString(), QString(), action, QString(), 0);
  } catch (const text::RuntimeError&) {
    // The backup goes on without its record; a failure is still boxed.
  }
}

// Where the manifest is written before it is added.
QString workFolder(int ind) {
  ProcessState& s = g();
  QString work;
  switch (ind) {
    case 0:
    case 4:
      work = s.panel.ImText2(ind).text().trimmed();
      break;
    case 1:
    case 2:
    case 6:
    case 30:
      work = s.strAppPath + QStringLiteral("/Temp");
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 2, QStringLiteral("m000bak"), QStringLiteral("ind"),
                    QString::number(ind));
      // Never the current folder: the program's own work folder.
      work = s.strAppPath + QStringLiteral("/Temp");
  }
  if (!work.endsWith(QLatin1Char('/'))) work += QLatin1Char('/');
  return work;
}

// The manifest must give the path back, or a restore would write elsewhere. CP932 keeps one
// of the pairs U+301C/U+FF5E, ...: the look-up finds the other one on disk, unless both
// spellings exist.
bool manifestHolds(const QString& file) {
  if (file.contains(QLatin1Char('\r')) || file.contains(QLatin1Char('\n'))) return false;
  bool encodable = false;
  const QString indexed = text::fromCp932(text::toCp932(file, &encodable));
  return encodable && os::findExisting(indexed) == file;
}

QString failedFile(const QString& path) {
  return QStringLiteral("ﾌｧｲﾙ [") + path + QStringLiteral("] の圧縮に失敗しました。\r");
}

// After the line of a file that could not be made in folder: the place that stopped it, a
// link the run may not follow or a folder it may not write, which that line does not name.
QString refusalLine(const QString& folder) {
  const QString refused = refusedWriteText(folder);
  return refused.isEmpty() ? QString() : refused + QLatin1Char('\r');
}

// The archive could not be written: the file being packed is not to blame.
QString archiveFull(const QString& archive) {
  return diskFullText(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [") + archive + QLatin1Char(']')) +
         QLatin1Char('\r');
}

// One file into the archive; false (and the message line) when it could not be added.
bool addOne(lha::ArchiveWriter& writer, const QString& archive, const QString& path,
            const QString& entry, QString& msg) {
  const QString file = os::findExisting(path);
  try {
    if (file.isEmpty() || !QFileInfo(file).isFile() || !manifestHolds(file)) {
      throw lha::Error(lha::ErrorKind::NotFound, QString());
    }
    writer.add(file, entry);
    return true;
  } catch (const lha::Error& e) {
    if (e.kind() == lha::ErrorKind::DiskFull) {
      msg += archiveFull(archive);
    } else {
      msg += failedFile(path);
      // Why a database could not be taken as last committed, which that line does not say.
      if (e.kind() == lha::ErrorKind::Journal) msg += e.message() + QLatin1Char('\r');
    }
    return false;
  }
}

// Writes the manifest into the work folder, adds it and puts the archive in its place; false
// (and the message line) when that failed.
bool finish(lha::ArchiveWriter& writer, const QString& archive, const QString& manifest,
            const QStringList& lines, QString& msg) {
  trace(QStringLiteral("：ﾌｧｲﾙ情報も圧縮") + manifest);
  QString failure = failedFile(manifest);
  os::makeFolders(QFileInfo(manifest).absolutePath());
  if (!writeWorkFiles({manifest}, [&] { return os::writeCp932Lines(manifest, lines); })) {
    failure += refusalLine(QFileInfo(manifest).absolutePath());
  } else {
    // It only names the files: the mode the run's umask gave it must not narrow the archive's
    // access, which follows the files it holds (os::narrowToHeld).
    os::addMode(manifest, S_IRGRP | S_IROTH);
    bool added = false;
    try {
      writer.add(manifest, kManifest);
      added = true;
      writer.commit();
      failure.clear();
    } catch (const lha::Error& e) {
      if (e.kind() == lha::ErrorKind::DiskFull) {
        failure = archiveFull(archive);
      } else if (added) {
        // The archive's own write failed, not the manifest's packing: its error names the
        // archive and the system's reason.
        failure = e.message() + QLatin1Char('\r');
      }
    }
  }
  QFile::remove(manifest);
  msg += failure;
  return failure.isEmpty();
}

void report(int ind, const QString& manifest, int& err, const QString& msg) {
  ProcessState& s = g();
  err = 1;
  s.boxes.beep();
  s.boxes.show(msg, ui::vbCritical, QStringLiteral("確認"));
  try {
    M000LogAdd(static_cast<qint16>(ind), manifest, QString(), QString(), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ"),
               msg, 1);
  } catch (const text::RuntimeError&) {
    // The box has told the user; the log is not to be had.
  }
}

// Every file of the list into the writer, then the manifest; packed receives the paths the
// manifest names. False after a failure.
bool pack(lha::ArchiveWriter& writer, int ind, const QString& archive, const QStringList& paths,
          const QString& manifest, QStringList& packed, QString& msg) {
  ProcessState& s = g();
  QStringList lines;
  qsizetype i = 0;
  for (; i < paths.size() && s.intCancel == 0; ++i) {
    const QString& path = paths[i];
    logFile(ind, path, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ開始"));
    progressText(kBusy + QLatin1Char('\r') + path);
    const QString entry = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    if (!addOne(writer, archive, path, entry, msg)) break;
    lines << entry + QStringLiteral("  ") + path;
    packed << path;
    logFile(ind, path, QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ終了"));
  }
  trace(QStringLiteral("：ﾌｧｲﾙ情報") + QString::number(i < paths.size() ? i + 1 : 0));
  if (!msg.isEmpty()) return false;
  return finish(writer, archive, manifest, lines, msg);
}

// Kept as this installation wrote it, with where each file really was: a restore writes its
// files back without asking while it stays so.
void remember(int ind, const QString& archive, const QStringList& packed) {
  std::optional<EscapeArchive> written = identifyEscape(archive);
  if (written) {
    written->paths = packed;
    for (const QString& path : packed) written->realPaths << os::realPath(path);
    written->operation = ind;
  }
  if (!written || !recordBackup(*written)) trace(QStringLiteral("：ﾊﾞｯｸｱｯﾌﾟの記録に失敗"));
}

}  // namespace

QString M000BakArchive(int ind) {
  PanelModel& panel = g().panel;
  QString folder = panel.ImText0(ind).text().trimmed();
  const QString name = panel.ImText1(ind).text().trimmed();
  if (folder.isEmpty() || name.isEmpty()) return QString();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return os::resolvePath(folder + name + QStringLiteral(".lzh"));
}

namespace {

void backUp(const QString& list, int& err, QString& msg) {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  progressText(kBusy);
  trace(QStringLiteral("バックアップ開始"));
  const int ind = runOperation(s.panel);
  const QString archive = M000BakArchive(ind);
  trace(QStringLiteral("バックアップ対象：") + archive);
  const QString work = workFolder(ind);
  trace(QStringLiteral("：") + work);
  const QString manifest = work + kManifest;
  const QStringList paths = escapePaths(list);
  err = 0;
  // Nothing to back up: the archive of an earlier backup stays as it is.
  if (paths.isEmpty()) return;
  if (paths.size() > kMaxBackupFiles) {
    msg += QStringLiteral("ﾊﾞｯｸｱｯﾌﾟするﾌｧｲﾙが%1個を超えています。\r").arg(kMaxBackupFiles);
    report(ind, manifest, err, msg);
    return;
  }
  std::optional<lha::ArchiveWriter> writer;
  try {
    if (archive.isEmpty()) throw lha::Error(lha::ErrorKind::Io, QString());
    os::makeFolders(QFileInfo(archive).absolutePath());
    writer.emplace(archive, os::archiveTemporary(archive));
  } catch (const lha::Error&) {
    msg += QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [") + archive + QStringLiteral("] を作成できません。\r") +
           refusalLine(QFileInfo(archive).absolutePath());
  }
  trace(QStringLiteral("：ﾌｧｲﾙ情報") + manifest);
  QStringList packed;
  if (writer && pack(*writer, ind, archive, paths, manifest, packed, msg)) {
    remember(ind, archive, packed);
    return;
  }
  writer.reset();  // the older archive stays
  report(ind, manifest, err, msg);
}

}  // namespace

void M000Bak(const QString& list, int& err, int /*spare*/, QString& msg) {
  // Judged by its own lines alone: the caller's text may still hold what an earlier step
  // reported, such as the files the test before the backup found damaged and repaired.
  QString own;
  backUp(list, err, own);
  msg += own;
}

}  // namespace vqm
