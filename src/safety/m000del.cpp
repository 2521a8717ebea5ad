#include "safety/m000del.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/panel.h"
#include "common/progress.h"
#include "common/state.h"

#include "os/dbfiles.h"
#include "text/error.h"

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

// A file that stays is a failure of the run, which goes on with the next file and then ends
// abnormally.
void failed(const QString& path, int code, const QString& message) {
  g().intMainteErr = code;
  logRecord(path, QString(), message, 1);
}

// One step of a file; a runtime error is logged as the file's failure and the next step
// follows. False when it raised.
template <typename Body>
bool guarded(const QString& path, const Body& body) {
  try {
    body();
    return true;
  } catch (const text::RuntimeError& e) {
    try {
      failed(path, e.number(), e.description());
    } catch (const text::RuntimeError&) {
      // Without a log nothing more can be said; the run code carries the failure.
    }
    return false;
  }
}

// False when the file stays.
bool deleteOne(const QString& path, int method) {
  const bool gone = method == 0 ? os::trashWithJournal(path) : os::removeWithJournal(path);
  if (!gone) failed(path, -1, failedText(path));
  return gone;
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
  const QString name = methodName(method);
  for (const QString& path : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    // Each step of a file on its own: a record that cannot be written does not keep the file.
    guarded(path, [&] { logRecord(path, name + QStringLiteral(" 開始"), QString(), 0); });
    if (s.intCancel != 0) return;
    guarded(path, [&] {
      if (Progress* p = progress())
        p->setProgressText(kCaption + QLatin1Char('\r') + path, kCaption);
      s.events.doEvents();
    });
    bool gone = true;
    if (method == 0 || method == 1) {
      if (!guarded(path, [&] { gone = deleteOne(path, method); })) gone = false;
    } else {
      guarded(path, [&] {
        msgwarnSelect(QStringLiteral("vqmm000"), 22, QStringLiteral("m000del"),
                      QStringLiteral("delm"), QString::number(method));
      });
    }
    // The end record of a file that stays says so, as the run's end does.
    guarded(path,
            [&] { logRecord(path, name + QStringLiteral(" 終了"), QString(), gone ? 0 : 1); });
  }
}

}  // namespace vqm
