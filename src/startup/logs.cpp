/*
 * Appends lines, each prefixed with the clock's hh:mm:ss, to the text log or trace; each line
 * reopens and closes its file, holding no handle.
 */
#include "startup/logs.h"

#include "startup/state.h"

#include <QDir>
#include <QFile>

namespace vqm {
namespace {

QString timeText() { return g().clock->now().toString(QStringLiteral("hh:mm:ss")); }

QString weekDay() {
  // A weekday fixed at start-up wins, so a run past midnight keeps writing to its first day's
  // file.
  if (!g().strWeekDay.isEmpty()) return g().strWeekDay;
  // Qt counts Monday 1 .. Sunday 7; the tool counts Sunday 1 .. Saturday 7.
  return QString::number(g().clock->now().date().dayOfWeek() % 7 + 1);
}

void appendLine(const QString& path, const QString& line) {
  QFile file(path);
  // A file that cannot be opened loses the line silently; logging never stops the caller.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write((line + QLatin1Char('\n')).toUtf8());
}

}  // namespace

void logput(int mode, const QString& text) {
  // Calls with mode -1 return here without touching any file.
  if (mode != 0) return;
  const QString name = g().intLogFlg != 0
                           ? QStringLiteral("VQS") + weekDay() + QStringLiteral(".log")
                           : QStringLiteral("VQS.log");
  appendLine(QDir(g().strLogDir).filePath(name), timeText() + QLatin1Char(',') + text);
}

void traceput(const QString& text) {
  if (g().intTraceNo <= 0 || g().strTracePath.isEmpty()) return;
  appendLine(g().strTracePath, timeText() + text);
}

}  // namespace vqm
