#include "safety/m000res.h"

#include "common/logs.h"
#include "common/state.h"

#include "lha/lha.h"
#include "os/files.h"
#include "os/paths.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vqm {
namespace {

constexpr qint16 kLogKind = 21;
constexpr int kRestoreFailed = 1;

void logStep(const QString& archive, const QString& file, const QString& action,
             const QString& message, qint16 status) {
  try {
    M000LogAdd(kLogKind, archive, file, QString(), action, message, status);
  } catch (const text::RuntimeError&) {
    // Without the log the outcome still reaches the caller through intMainteErr.
  }
}

void failed(const QString& archive, const QString& file, const QString& message) {
  g().intMainteErr = kRestoreFailed;
  logStep(archive, file, QStringLiteral("ｴﾗｰ発生"), message, 1);
}

QString extracted(const QString& archive, const QString& work, const QString& entry) {
  lha::extract(archive, work, entry);
  return os::findExisting(QDir(work).filePath(entry));
}

void restoreEntry(const QString& archive, const QString& work, const QString& entry,
                  const QString& target) {
  const QString file = extracted(archive, work, entry);
  // Copied in pieces: the databases restored can be larger than the memory at hand.
  const os::FileResult r = os::copyFileAtomic(file, os::resolvePath(target));
  QFile::remove(file);
  if (!r.ok()) throw lha::Error(lha::ErrorKind::Io, r.message);
}

void restoreArchive(const QString& archive, const QString& work, const QString& restoreTo) {
  QStringList index;
  try {
    if (!QDir().mkpath(work)) {
      throw lha::Error(lha::ErrorKind::Io, work + QStringLiteral(" を作成できません。"));
    }
    const QString indexFile = extracted(archive, work, QStringLiteral("VqBack.Txt"));
    QString error;
    const bool read = os::readCp932Lines(indexFile, &index, &error);
    QFile::remove(indexFile);
    if (!read) throw lha::Error(lha::ErrorKind::Io, error);
  } catch (const lha::Error& e) {
    failed(archive, QString(), e.message());
    return;
  }
  for (const QString& line : index) {
    const QString entry = line.left(4);
    const QString path = line.mid(6);
    if (entry.isEmpty() || path.isEmpty()) continue;
    const QString target =
        restoreTo.isEmpty() ? path : QDir(restoreTo).filePath(QFileInfo(path).fileName());
    try {
      restoreEntry(archive, work, entry, target);
      logStep(archive, target, QStringLiteral("ﾘｽﾄｱ"), QString(), 0);
    } catch (const lha::Error& e) {
      failed(archive, target, e.message());
    }
  }
}

}  // namespace

void M000Res(const QString& list) {
  ProcessState& s = g();
  // Once begun, a restore runs to its end: half the files written back is worse than none.
  if (s.intCancel != 0) return;
  PanelModel& panel = s.panel;
  const QString work = panel.ImText2(31).text();
  const QString restoreTo = panel.Check3(31).isChecked() ? QString() : panel.ImText3(31).text();
  for (const QString& archive : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    restoreArchive(archive, work, restoreTo);
  }
}

}  // namespace vqm
