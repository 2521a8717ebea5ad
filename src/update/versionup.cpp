#include "update/versionup.h"

#include "common/logs.h"
#include "common/pathutil.h"
#include "common/programs.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/mainterun.h"

#include "os/process.h"
#include "text/error.h"

namespace vqm {
namespace {

const QString kTag = QStringLiteral(",[Mainte]　");
const QString kSection = QStringLiteral("mainte");
const QString kFlag = QStringLiteral("Mainte.verflg");

// The flag as a number; a missing or non-numeric value leaves it as it was.
void readFlag(int& flag) {
  bool number = false;
  const int value = GetSetting(regApp(), kSection, kFlag).trimmed().toInt(&number);
  if (number) flag = static_cast<qint16>(value);
}

void closeLog(MainteRun& run) {
  if (!g().dbSlot[slotLog].isSet() || !g().dbSlot[slotLog].isOpen()) return;
  run.boxMsg.clear();
  run.status = 0;
  rsclose(slotLog, run.status, run.show, run.boxMsg);
  if (run.status != 0) run.stepFailed(kStatusLogTableClose, QString());
  run.status = 0;
  dbclose(slotLog, run.status, run.show, run.boxMsg);
  if (run.status != 0) run.stepFailed(kStatusLogClose, QString());
}

// The failure is recorded and logged; a handle left behind is let go quietly.
void reopenFailed(MainteRun& run, int status, bool table) {
  int ignored = 0;
  QString text;
  if (table) {
    rsclose(slotLog, ignored, false, text);
  } else {
    dbclose(slotLog, ignored, false, text);
  }
  run.stepFailed(status, QString());
}

void reopenLog(MainteRun& run) {
  run.status = 0;
  run.boxMsg.clear();
  const QString log = g().strAppPath + QStringLiteral("/Vqm.Mdb");
  dbopen(log, slotLog, false, run.status, true, run.boxMsg);
  if (run.status != 0) return reopenFailed(run, kStatusLogOpen, false);
  rsopen(QStringLiteral("T000"), slotLog, slotLog, run.status, true, run.boxMsg);
  if (run.status != 0) reopenFailed(run, kStatusLogTableOpen, true);
}

enum class Outcome { Finished, Cancelled, NotStarted, FlagNotReset, EndedWithoutFlag, TimedOut };

// The weekday log while the maintenance database is closed: a failure to write it must not
// keep the database from being reopened.
void logQuietly(const QString& text) {
  try {
    logput(0, text);
  } catch (const text::RuntimeError&) {
  }
}

// Resets the flag before the start, so that a program that finishes at once is not missed.
bool resetFlag() {
  try {
    SaveSetting(regApp(), kSection, kFlag, QStringLiteral("0"));
    return true;
  } catch (const text::RuntimeError&) {
    return false;
  }
}

Outcome waitForFlag(qint64 pid) {
  ProcessState& s = g();
  const QDateTime limit = s.clock->now().addSecs(kVersionUpLimitSeconds);
  int flag = 0;
  while (flag == 0 && s.intCancel == 0) {
    s.clock->sleep(1000);
    readFlag(flag);
    if (flag != 0) break;
    // A cancel during the pause is the user's, whatever the program did meanwhile.
    if (s.intCancel != 0) break;
    if (!os::processRunning(pid)) {
      // It may have set the flag just before it ended.
      readFlag(flag);
      if (flag == 0) return Outcome::EndedWithoutFlag;
      break;
    }
    if (s.clock->now() >= limit) return Outcome::TimedOut;
    s.events.doEvents();
  }
  return flag != 0 ? Outcome::Finished : Outcome::Cancelled;
}

QString failureText(Outcome outcome) {
  const QString program = QString::fromUtf16(kVersionUpProgram);
  switch (outcome) {
    case Outcome::NotStarted:
      return program + QStringLiteral("を起動できません。");
    case Outcome::FlagNotReset:
      return kFlag + QStringLiteral("を設定できないため、") + program +
             QStringLiteral("を起動しません。");
    case Outcome::EndedWithoutFlag:
      return program + QStringLiteral("が終了を知らせずに終わりました。");
    case Outcome::TimedOut:
      return program + QStringLiteral("が") + QString::number(kVersionUpLimitSeconds / 60) +
             QStringLiteral("分以内に終わりませんでした。");
    default:
      return QString();
  }
}

}  // namespace

bool mainteVersionUp(MainteRun& run, const QString& target) {
  ProcessState& s = g();
  traceput(kTag + QStringLiteral("ﾊﾞｰｼﾞｮﾝｱｯﾌﾟが必要 対象:") + target);
  closeLog(run);

  const QString argument = QStringLiteral("M") + target;
  traceput(kTag + QStringLiteral("ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ実行開始：コマンド=") + s.strAppPath +
           QLatin1Char('/') + QString::fromUtf16(kVersionUpProgram) + QLatin1Char(' ') + argument);
  Outcome outcome = Outcome::NotStarted;
  qint64 pid = 0;
  if (!resetFlag()) {
    outcome = Outcome::FlagNotReset;
  } else if (!target.isEmpty() &&
             startSuiteProgram(QString::fromUtf16(kVersionUpProgram), {argument}, pid)) {
    outcome = waitForFlag(pid);
  }

  // Converted in place, the tool's files in the work folder are still its own.
  renoteWorkFiles(run.workFiles);
  traceput(kTag + QStringLiteral("ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ終了"));
  logQuietly(QStringLiteral("[Mainte]　ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ終了"));
  reopenLog(run);

  if (outcome == Outcome::Finished || outcome == Outcome::Cancelled) {
    return outcome == Outcome::Finished;
  }
  s.intMainteErr = -1;
  run.subject1 = target;
  run.action = QStringLiteral("ﾊﾞｰｼﾞｮﾝｱｯﾌﾟ");
  run.message = failureText(outcome);
  logQuietly(kTag.mid(1) + run.message);
  run.writeRecord(1);
  return false;
}

}  // namespace vqm
