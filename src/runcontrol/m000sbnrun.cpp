#include "runcontrol/m000sbnrun.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "os/dbfiles.h"
#include "os/paths.h"

namespace vqm::sbn {

QDateTime now() { return g().clock->now(); }

QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")); }

void trace(const QString& text) { traceput(text); }

bool stopped() { return g().intCancel != 0 || g().intMainteErr != 0; }

bool slotOpen(int slot) {
  const db::Database& d = g().dbSlot[static_cast<std::size_t>(slot)];
  return d.isSet() && d.isOpen();
}

// The error box of the run controller; the message variable is emptied.
void errorBox(Run& run, const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, kErrorBox, kErrorTitle);
  run.msg.clear();
}

QString openFailedText(const QString& path, const QString& msg) {
  return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + path + QStringLiteral("] のｵｰﾌﾟﾝに失敗しました。 [") +
         msg + QLatin1Char(']');
}

void errorBox(Run& run, int code, const QString& path) {
  const QString m = QStringLiteral(" [") + run.msg + QLatin1Char(']');
  switch (code) {
    case -1:
      return errorBox(run, openFailedText(path, run.msg));
    case -2:
      return errorBox(run, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙのｸﾛｰｽﾞに失敗しました。 ｲﾝﾃﾞｯｸｽ=19") + m);
    case -3:
      return errorBox(run, QStringLiteral("ﾃｰﾌﾞﾙ [T000] のｵｰﾌﾟﾝに失敗しました。") + m);
    case -4:
      return errorBox(run, QStringLiteral("ﾃｰﾌﾞﾙのｸﾛｰｽﾞに失敗しました。 ｲﾝﾃﾞｯｸｽ=19") + m);
    case -5:
      return errorBox(run, QStringLiteral("ﾚｼﾞｽﾄﾘへの書き込みに失敗しました。"));
    default:
      return errorBox(run, QStringLiteral("予期しないｴﾗｰが発生しました。"));
  }
}

// A runtime error once the run is under way fails the run: it is logged, the statement is
// skipped, and the later steps stop on intMainteErr, so that the escape backup is written
// back. A run never ends as normal after one.
void failed(Run& run, int number, const QString& description) {
  ProcessState& s = g();
  if (s.intMainteErr == 0) s.intMainteErr = number != 0 ? number : kErrOther;
  const QString text =
      QStringLiteral("ｺｰﾄﾞ=") + QString::number(number) + QStringLiteral(" 内容=") + description;
  trace(QStringLiteral(",[M000Sbn]　ｴﾗｰ発生 ") + text);
  try {
    M000LogAdd(static_cast<qint16>(run.ind), QString(), QString(), QString(),
               QStringLiteral("ｴﾗｰ発生"), text, 1);
  } catch (const text::RuntimeError&) {
    // intMainteErr carries the failure; the log is not to be had.
  }
}

namespace {

bool storeItem(int item, int mode) {
  int err = 0;
  QString key = QString::number(item);
  QString msg;
  registry(nullptr, kSection, key, mode, err, false, msg);
  return err == 0;
}

}  // namespace

// Writes an item of "Mainte" from strMainte; false when the store refused it.
bool writeItem(int item) { return storeItem(item, kRegWrite); }

// A panel value into the work settings; a failed write leaves it in memory only.
void save(int item, const QString& value) {
  g().strMainte[static_cast<std::size_t>(item)] = value;
  writeItem(item);
}

void unlock() {
  QString owner;
  Process_UnLock(kMaintenance, owner);
}

void deleteFile(const QString& path) {
  const QString found = os::findExisting(path);
  if (!found.isEmpty() && fsofileexist(found) == -1) os::removeWithJournal(found);
}

void cancelButton(bool enabled) {
  if (Progress* p = progress()) p->setCancelEnabled(enabled);
}

bool cancelButtonEnabled() {
  const Progress* p = progress();
  return p != nullptr && p->cancelEnabled();
}

}  // namespace vqm::sbn
