#include "safety/m000del.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/panel.h"
#include "common/progress.h"
#include "common/state.h"

#include "os/trash.h"
#include "text/error.h"

#include <QFile>

namespace vqm {

namespace {

constexpr qint16 kDeleteKind = 22;
const QString kCaption = QStringLiteral("削除中...");

void logRecord(const QString& path, const QString& action, const QString& message, qint16 status) {
  M000LogAdd(kDeleteKind, path, QString(), QString(), action, message, status);
}

// The method number of the checked button; -1 when none is.
int deleteMethod() {
  for (const int i : {320, 321}) {
    if (g().panel.Option4(i).isChecked()) return i % 10;
  }
  return -1;
}

QString failedText(const QString& path) {
  return QStringLiteral("ﾌｧｲﾙ [") + path + QStringLiteral("] の削除に失敗しました。");
}

void deleteOne(const QString& path, int method) {
  if (method == 0) {
    if (!os::moveToTrash(path)) logRecord(path, QString(), failedText(path), 1);
    return;
  }
  // A file that cannot be deleted for good is reported as the trash reports its failures.
  if (!QFile::remove(path)) logRecord(path, QString(), failedText(path), 1);
}

QString methodName(int method) {
  if (method == 0) return QStringLiteral("ゴミ箱へ移動");
  return method == 1 ? QStringLiteral("完全に削除") : QString();
}

}  // namespace

void m000del(const QString& list) {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  setProgressText(kCaption);
  s.events.doEvents();
  const int method = deleteMethod();
  for (const QString& path : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    try {
      const QString name = methodName(method);
      logRecord(path, name + QStringLiteral(" 開始"), QString(), 0);
      if (s.intCancel != 0) return;
      if (Progress* p = progress())
        p->setProgressText(kCaption + QLatin1Char('\r') + path, kCaption);
      s.events.doEvents();
      if (method == 0 || method == 1) {
        deleteOne(path, method);
      } else {
        msgwarnSelect(QStringLiteral("vqmm000"), 22, QStringLiteral("m000del"),
                      QStringLiteral("delm"), QString::number(method));
      }
      logRecord(path, name + QStringLiteral(" 終了"), QString(), 0);
    } catch (const text::RuntimeError& e) {
      try {
        logRecord(path, QString(), e.description(), 1);
      } catch (const text::RuntimeError&) {
        // Without a log nothing more can be said; the next file is tried.
      }
    }
  }
}

}  // namespace vqm
