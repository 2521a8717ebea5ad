#include "safety/m000bak.h"

#include "common/logs.h"
#include "common/state.h"

#include "lha/lha.h"
#include "os/files.h"
#include "os/paths.h"
#include "text/cp932.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace vqm {
namespace {

[[noreturn]] void fail(const QString& text) { throw lha::Error(lha::ErrorKind::Io, text); }

QString escapeArchive(int ind) {
  const QString archive = M000BakArchive(ind);
  if (archive.isEmpty()) fail(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞまたはﾌｧｲﾙ名が設定されていません。"));
  return archive;
}

// Builds the archive under a name of its own and renames it into place when complete, so
// that a failed backup never leaves half an archive under the escape name.
void pack(const QString& archive, const QStringList& files) {
  if (!QDir().mkpath(QFileInfo(archive).absolutePath())) {
    fail(QFileInfo(archive).absolutePath() + QStringLiteral(" を作成できません。"));
  }
  const QString part = archive + QStringLiteral(".part");
  QFile::remove(part);
  try {
    QStringList index;
    for (qsizetype i = 0; i < files.size(); ++i) {
      const QString file = os::findExisting(files[i]);
      if (file.isEmpty() || !QFileInfo(file).isFile()) {
        fail(QStringLiteral("ﾌｧｲﾙ[") + files[i] + QStringLiteral("]がありません。"));
      }
      // The index must give the path back, or a restore would write elsewhere. CP932 keeps
      // one of the pairs U+301C/U+FF5E, ...: the look-up finds the other one on disk, unless
      // both spellings exist.
      bool encodable = false;
      const QString indexed = text::fromCp932(text::toCp932(file, &encodable));
      if (!encodable || os::findExisting(indexed) != file) {
        fail(QStringLiteral("ﾌｧｲﾙ[") + file +
             QStringLiteral("]のﾊﾟｽは索引に書けない文字を含みます。"));
      }
      const QString entry = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
      lha::addFile(part, file);
      lha::renameEntry(part, QFileInfo(file).fileName(), entry);
      index << entry + QStringLiteral("  ") + file;
    }
    QTemporaryDir work;
    const QString indexFile = work.filePath(QStringLiteral("VqBack.Txt"));
    QString error;
    if (!work.isValid() || !os::writeCp932Lines(indexFile, index, &error)) fail(error);
    lha::addFile(part, indexFile);
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(archive).constData()) !=
        0) {
      fail(archive + QStringLiteral(" を書き込めません。"));
    }
  } catch (...) {
    QFile::remove(part);
    throw;
  }
}

}  // namespace

QString M000BakArchive(int ind) {
  PanelModel& panel = g().panel;
  QString folder = panel.ImText0(ind).text();
  const QString name = panel.ImText1(ind).text();
  if (folder.isEmpty() || name.isEmpty()) return QString();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return os::resolvePath(folder + name + QStringLiteral(".lzh"));
}

void M000Bak(const QString& list, int& err, int /*spare*/, QString& msg) {
  ProcessState& s = g();
  err = 0;
  if (s.intCancel != 0) return;
  const QStringList files = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  if (files.isEmpty()) return;
  const int ind = runOperation(s.panel);
  try {
    pack(escapeArchive(ind), files);
    return;
  } catch (const lha::Error& e) {
    msg += e.message() + QLatin1Char('\r');
  } catch (const text::RuntimeError& e) {
    msg += e.description() + QLatin1Char('\r');
  }
  err = 1;
  s.boxes.show(msg, ui::vbCritical, QStringLiteral("確認"));
  try {
    M000LogAdd(static_cast<qint16>(ind), QString(), QString(), QString(),
               QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ"), msg, 1);
  } catch (const text::RuntimeError&) {
    // The box has told the user; the log is not to be had.
  }
}

}  // namespace vqm
