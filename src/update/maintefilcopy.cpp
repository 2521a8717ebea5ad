#include "update/maintefilcopy.h"

#include "common/files.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "text/error.h"
#include "text/strings.h"

namespace vqm {
namespace {

constexpr QChar kQuote = u'"';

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

// A destination folder that is not given would be wherever the process stands, or the root.
void requireFolder(const QString& folder, const QString& destination) {
  if (folder.isEmpty() || folder == QLatin1String("/")) {
    text::raiseFileError(text::kErrPathNotFound, destination);
  }
}

// A failure is recorded; the attribute step still follows.
void unpack(int mode, const QString& incoming, const QString& destination) {
  if (Progress* p = progress()) {
    p->setProgressText(
        QStringLiteral("解凍中") + QLatin1Char('\r') + incoming + QStringLiteral("→") + destination,
        QStringLiteral("解凍中(") + M000FsoFileName(incoming) + QLatin1Char(')'));
  }
  const QString command = QStringLiteral("E ") + kQuote + incoming + kQuote + QLatin1Char(' ') +
                          kQuote + destination + kQuote + QStringLiteral(" -ncm");
  if (g().unlha.Unlha(command) != 0) {
    failure(mode, -8, QStringLiteral("ﾌｧｲﾙの解凍"),
            incoming + QStringLiteral("から") + destination + QStringLiteral("への解凍に失敗"));
  }
}

// The file copied over the installed one, replaced as a whole or not at all.
void copy(const QString& incoming, const QString& destination) {
  const int result = hvFileSystemObject(QStringLiteral("CopyFile"), incoming, destination);
  // The old copy stays whole after a failure: without this it would pass as the new one.
  if (result != 0) throw text::RuntimeError(result);
}

void place(int mode, qint32 row, const QString& incoming) {
  QString folder;
  QString unused;
  M000SplitPath(text::trim(g().panel.SS(mode).GetText(3, row)), folder, unused);
  QString destination = folder + fileNameOf(incoming);
  QString attributeOf = destination;
  if (incoming.right(4).toLower() == QLatin1String(".lzh")) {
    folder = text::trim(g().panel.ImText6(mode).text());
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    destination = folder + QLatin1Char('/');
    requireFolder(folder, destination);
    attributeOf = folder;
    unpack(mode, incoming, destination);
  } else {
    requireFolder(folder, destination);
    copy(incoming, destination);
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
