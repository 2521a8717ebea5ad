/*
 * Puts one incoming update file in place: the folder of the installed file in column 3 of the grid
 * row decides where a plain file is copied, while an archive is unpacked into the operation's
 * copy-to folder; the read-only attribute is cleared last. maintefilcopy traps any runtime error
 * and records it.
 */
#include "update/maintefilcopy.h"

#include "common/pathutil.h"
#include "common/state.h"
#include "update/dataopen.h"
#include "update/place.h"

#include "text/error.h"
#include "text/strings.h"

namespace vqm {
namespace {

// Writes one record with status 1 and leaves code in intMainteErr, so the run fails.
void failure(int mode, int code, const QString& action, const QString& message) {
  logRecord(static_cast<qint16>(mode), QString(), QString(), QString(), action, message, 1);
  g().intMainteErr = code;
}

QString fileNameOf(const QString& path) {
  QString folder;
  QString name;
  M000SplitPath(path, folder, name);
  return name;
}

void place(int mode, qint32 row, const QString& incoming) {
  QString folder;
  QString unused;
  M000SplitPath(text::trim(g().panel.SS(mode).GetText(3, row)), folder, unused);
  QString destination = folder + fileNameOf(incoming);
  QString attributeOf = destination;
  // The extension is compared in lower case, so "0123.LZH" is unpacked too; its attribute target
  // becomes the folder, not a file.
  if (incoming.right(4).toLower() == QLatin1String(".lzh")) {
    folder = copyToFolder(mode);
    destination = folder + QLatin1Char('/');
    requireFolder(folder, destination);
    attributeOf = folder;
    unpackArchive(mode, incoming, destination);
  } else {
    requireFolder(folder, destination);
    copyFileOver(incoming, destination);
  }
  if (!clearReadOnly(attributeOf)) {
    failure(mode, -7, QStringLiteral("ﾌｧｲﾙの属性変更"), QStringLiteral("失敗"));
  }
}

}  // namespace

void maintefilcopy(int mode, qint32 row, const QString& incoming) {
  try {
    place(mode, row, incoming);
  } catch (const text::RuntimeError& e) {
    failure(mode, e.number(), QStringLiteral("ｴﾗｰ発生"),
            QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                e.description());
  }
}

}  // namespace vqm
