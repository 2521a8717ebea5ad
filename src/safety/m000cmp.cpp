#include "safety/m000cmp.h"

#include "safety/dbprobe.h"

#include "common/logs.h"
#include "common/lookups.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "db/dberror.h"
#include "text/error.h"

namespace vqm {

namespace {

const QString kCaption = QStringLiteral("最適化中...");
// Slot 119 has the letter of the log slot 19 without being it.
const std::vector<int> kTrySlots = {1, 2, 10, 11, 12, 13, 14, 119, 20};

// A failure that ends the compaction: its code and its record's message.
struct Failure {
  int code;
  QString message;
};

void logRecord(int ind, const QString& path, const QString& action, const QString& message,
               qint16 status) {
  M000LogAdd(static_cast<qint16>(ind), path, QString(), QString(), action, message, status);
}

bool neverCompacted(const QString& path) {
  const QString shortPath = M000ShortPath(path);
  if (shortPath.isEmpty()) return false;
  return shortPath == M000ShortPath(g().strSysDbPath[0]) ||
         shortPath.toLower().contains(QLatin1String("vqm.mdb"));
}

void showFile(const QString& path) {
  if (Progress* p = progress()) p->setProgressText(kCaption + QLatin1Char('\r') + path, kCaption);
  g().events.doEvents();
}

void compactOne(const QString& path) {
  const ProbeResult probe = probeDatabase(path, kTrySlots, false, false);
  if (probe.openErr != 0) {
    throw Failure{-1, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + path +
                          QStringLiteral("] のｵｰﾌﾟﾝに失敗しました。 [") + probe.openText +
                          QLatin1Char(']')};
  }
  if (probe.closeErr != 0) {
    throw Failure{-2, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙのｸﾛｰｽﾞに失敗しました。 ｲﾝﾃﾞｯｸｽ=") +
                          QString::number(probe.slot) + QStringLiteral(" [") + probe.closeText +
                          QLatin1Char(']')};
  }
  releaseSlotsOf(path);
  const QString password = dpwd(probe.letter);
  // The engine writes the copy beside the file under its one temporary name and renames it
  // into place: a failure at any step leaves the file as it was.
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  g().workspace->compactInPlace(path, password, password);
}

void fail(int ind, const QString& path, const Failure& f) {
  g().intMainteErr = f.code;
  try {
    logRecord(ind, path, QString(), f.message, 1);
  } catch (const text::RuntimeError&) {
    // The log itself failed; intMainteErr still tells the caller.
  }
}

}  // namespace

void M000Cmp(int ind, const QString& list) {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  setProgressText(kCaption);
  s.events.doEvents();
  const QStringList paths = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QString current;
  try {
    for (const QString& path : paths) {
      current = path;
      logRecord(ind, path, QStringLiteral("最適化開始"), QString(), 0);
      if (s.intCancel != 0) return;
      showFile(path);
      if (!neverCompacted(path)) compactOne(path);
      logRecord(ind, path, QStringLiteral("最適化終了"), QString(), 0);
    }
  } catch (const Failure& f) {
    fail(ind, current, f);
  } catch (const text::RuntimeError& e) {
    fail(ind, current, Failure{e.number(), e.description()});
  }
}

}  // namespace vqm
