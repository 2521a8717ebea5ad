// The second half of a maintenance run: the restore of the escape backup after a cancel or a
// failure, the normal-end cleanup, the end steps with the end message and the closing steps.

#include "runcontrol/m000sbnrun.h"

#include "common/edition.h"
#include "common/files.h"
#include "common/forms.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000mntrec.h"
#include "runcontrol/m000sbn.h"
#include "screens/m000log.h"

#include "os/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace vqm::sbn {

// --- restore and normal end ---

namespace {

// Each file step on its own: one that fails leaves the others to be done.
void clearWorkFiles(Run& run) {
  const QString app = g().strAppPath;
  step(run, [] { forgetEscapeRecord(); });
  step(run, [] { save(kHyojynUser, QString()); });
  step(run, [&] {
    QString mente = app + QStringLiteral("/Mente/");
    M000ClrDir(mente);
  });
  step(run, [&] {
    deleteFile(app + QStringLiteral("/Ss") + QString::number(run.ind) +
               QStringLiteral("Shosai.DAT"));
  });
}

}  // namespace

// The work files go before "Auto" says that the run ended. A revision killed in between would
// leave its saved lists ("Hyojyn.User" at 1) for the next run to go on from: that run would
// take the user rows carried under new codes for rows left over and delete them. Killed after
// the work files went, the run counts as unfinished, with nothing left to write back.
void normalEnd(Run& run) {
  ProcessState& s = g();
  clearWorkFiles(run);
  s.strMainte[kAuto] = QStringLiteral("0");
  if (!writeItem(kAuto)) errorBox(run, -5);
  s.strMainte[kAutoMode].clear();
  if (!writeItem(kAutoMode)) errorBox(run, -5);
}

namespace {

// Writes the escape archive back. Cancel cannot stop it half-way: the cancel button is off
// meanwhile. A failed restore leaves the run abnormal and is named in the end message.
void restoreEscape(Run& run, const QString& archive) {
  ProcessState& s = g();
  const bool wasEnabled = cancelButtonEnabled();
  cancelButton(false);
  const int runErr = s.intMainteErr;
  s.intMainteErr = 0;
  step(run, [&] { runCallees().M000Res(archive + QLatin1Char('|')); });
  const int resErr = s.intMainteErr;
  s.intMainteErr = runErr != 0 ? runErr : resErr;
  if (resErr != 0) {
    run.restoreFailure = archive;
    trace(QStringLiteral(",[M000Sbn-M000SbnRes]　ﾘｽﾄｱ失敗(") + QString::number(resErr) +
          QLatin1Char(')'));
  }
  cancelButton(wasEnabled);
}

// A killed differential update is finished by the next run instead: its applied number is kept
// outside its backup, and the tables that carry it already are passed over.
bool writtenBackWhenKilled(int operation) {
  return operation == 1 || operation == 2 || operation == 6;
}

}  // namespace

// An update killed before its end (the process killed, the machine down) left "Auto" at "2" and
// the record of its escape archive. A standard revision may have carried, converted or deleted
// user rows already: a new run over that half-done user file would back it up and list its rows
// as the user's own, and a row is lost. A unit-price revision or a district update commits its
// additions to the user file before the download list names their files: a new run would add
// them again under new numbers. The archive is written back first, as after a failed run.
// A run that only stopped (cancelled, or written back already) kept no record.
bool unfinishedRunBack(Run& run) {
  ProcessState& s = g();
  if (!run.unfinished) return true;
  const std::optional<EscapeArchive> kept = loadEscapeRecord();
  if (!kept || !writtenBackWhenKilled(kept->operation)) return true;
  if (!sameEscape(identifyEscape(kept->path), *kept)) {
    // Changed or gone since: nothing that is surely that run's backup to write back.
    trace(QStringLiteral(",[M000Sbn-M000SbnRes]　前回の退避ﾌｧｲﾙ不一致(") + kept->path +
          QLatin1Char(')'));
    return true;
  }
  trace(QStringLiteral(",[M000Sbn-M000SbnRes]　終了していない更新のﾘｽﾄｱ(") +
        QString::number(kept->operation) + QLatin1Char(',') + kept->path + QLatin1Char(')'));
  int err = 0;
  dbclose(slotSys, err, true, run.msg);
  step(run, [&] { run.f.ImText2(31).setText(s.strAppPath + QStringLiteral("/Temp")); });
  const int cancel = s.intCancel;
  s.intCancel = 0;
  step(run, [&] { run.f.Check3(31).setChecked(true); });
  restoreEscape(run, kept->path);
  step(run, [&] { run.f.Check3(31).setChecked(false); });
  if (s.intCancel == 0) s.intCancel = cancel;
  QString msg;
  s000opn(msg);
  return run.restoreFailure.isEmpty();
}

void M000SbnRes(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  trace(QStringLiteral(",[M000Sbn-M000SbnRes]　異常終了時のﾘｽﾄｱ(") + QString::number(run.ind) +
        QLatin1Char(')'));
  int dirItem = kBackDir;
  int fileItem = kBackFile;
  switch (run.ind) {
    case 0:
    case 1:
      break;
    case 2:
      dirItem = kTankaBackDir;
      fileItem = kTankaBackFile;
      break;
    case 6:
      // The district update has an escape backup like the others: it is written back too.
      dirItem = kTikuBackDir;
      fileItem = kTikuBackFile;
      break;
    default:
      return;
  }
  int err = 0;
  dbclose(slotSys, err, true, run.msg);
  // A work folder that cannot be read leaves the restore panel's own; the restore still runs.
  QString work;
  step(run, [&] {
    work = run.ind == 0 || run.ind == 2 ? f.ImText2(run.ind).text()
                                        : s.strAppPath + QStringLiteral("/Temp");
    f.ImText2(31).setText(work);
  });
  trace(QStringLiteral(",[M000Sbn-M000SbnRes]　(") + work + QLatin1Char(')'));
  s.intCancel = 0;
  step(run, [&] { f.Check3(31).setChecked(true); });
  QString folder = s.strMainte[static_cast<std::size_t>(dirItem)];
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString named =
      folder + s.strMainte[static_cast<std::size_t>(fileItem)] + QStringLiteral(".Lzh");
  // The archive is found whatever the case of its name.
  const QString found = os::findExisting(named);
  const QString archive = found.isEmpty() ? named : found;
  trace(QStringLiteral(",[M000Sbn-M000SbnRes]") + QString::number(run.ind) + QLatin1Char('(') +
        archive + QStringLiteral("|)"));
  if (!run.escape) {
    trace(QStringLiteral(",[M000Sbn-M000SbnRes]　退避ﾌｧｲﾙなし"));
    run.noEscape = true;
  } else if (sameEscape(identifyEscape(archive), *run.escape)) {
    restoreEscape(run, archive);
  } else {
    // The archive this run made is gone or was changed since: nothing is written back.
    run.restoreFailure = archive;
    s.intMainteErr = s.intMainteErr != 0 ? s.intMainteErr : kErrOther;
    trace(QStringLiteral(",[M000Sbn-M000SbnRes]　退避ﾌｧｲﾙ不一致"));
  }
  step(run, [&] { f.Check3(31).setChecked(false); });
  s.intCancel = 1;
  QString msg;
  s000opn(msg);
  // After a failed restore the data may be half updated: the saved work (the revision's
  // lists) is kept for the user's next attempt.
  if (run.restoreFailure.isEmpty()) clearWorkFiles(run);
}

void restoreOrCleanUp(Run& run) {
  if (stopped()) {
    M000SbnRes(run);
  } else {
    normalEnd(run);
  }
}

// --- end and closing ---

namespace {

void compactLink(const Run& run) {
  QString file;
  QString table;
  QString userFile;
  QString userTable;
  m000filmntsys(QStringLiteral("LINK"), file, table, userFile, userTable);
  if (file.isEmpty()) return;
  const QString found = os::findExisting(file);
  if (found.isEmpty() || QFileInfo(found).size() <= kLinkLimit) return;
  runCallees().M000Cmp(run.ind, found + QLatin1Char('|'));
}

void abnormalEnd(Run& run) {
  ProcessState& s = g();
  trace(QStringLiteral(",[M000Sbn]　異常終了(") + QString::number(s.intMainteErr) +
        QLatin1Char(')'));
  run.msgKind = ui::vbCritical;
  run.msgText = QStringLiteral("ﾒﾝﾃﾅﾝｽは異常終了しました。");
  if (!siblingEdition()) {
    afterwards([] {
      SaveSetting(regApp(), QStringLiteral("mainte"), QStringLiteral("mainte.schedule"),
                  QStringLiteral("-1;") + now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    });
    afterwards([] { maintetime(1); });
  }
  afterwards([] { unlock(); });
}

void normalOutcome(Run& run) {
  ProcessState& s = g();
  if (run.f.Lab12 == 2) {
    // The chain goes on: its starter's lock stays held.
    run.msgKind = -1;
    trace(QStringLiteral(",[M000Sbn]　連続実行中(") + QString::number(run.f.Lab12) +
          QLatin1Char(')'));
    return;
  }
  trace(QStringLiteral(",[M000Sbn]　メンテナンス終了"));
  run.msgKind = ui::vbInformation;
  run.msgText = QStringLiteral("ﾒﾝﾃﾅﾝｽが終了しました。");
  if (!statusFileEdition()) return;
  for (const char* name :
       {"/MainteCnt1.txt", "/MainteCnt2.txt", "/MainteCnt0.txt", "/MainteCnt6.txt"}) {
    const QString path = s.strAppPath + QLatin1String(name);
    const QString found = os::findExisting(path);
    if (found.isEmpty() || fsofileexist(found) != -1) continue;
    trace(QStringLiteral(",[M000Sbn]　") + path + QStringLiteral(" 削除"));
    QFile::remove(found);
  }
}

void cancelledEnd(Run& run) {
  trace(QStringLiteral(",[M000Sbn]　キャンセル(") + QString::number(g().intCancel) +
        QLatin1Char(')'));
  run.msgKind = ui::vbExclamation;
  run.msgText = QStringLiteral("ﾒﾝﾃﾅﾝｽは途中でｷｬﾝｾﾙされました。");
  if (!siblingEdition()) afterwards([] { maintetime(1); });
  afterwards([] { unlock(); });
}

// The failure records come before the end message.
void endMessage(const Run& run) {
  ProcessState& s = g();
  if (run.msgKind == ui::vbCritical && !s.boxes.canAsk()) printFailures();
  QString text = run.msgText;
  if (!run.restoreFailure.isEmpty()) {
    text += kCr + QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ[") + run.restoreFailure +
            QStringLiteral("]からのﾘｽﾄｱに失敗しました。");
  }
  if (run.noEscape)
    text += kCr + QStringLiteral("この実行のﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙはないため、ﾘｽﾄｱしませんでした。");
  text += kCr + QString(kCr) + QStringLiteral("    開始日時 ") + run.startText + kCr +
          QStringLiteral("    終了日時 ") + timeText(now());
  s.boxes.beep();
  s.boxes.show(text, ui::vbOKOnly | run.msgKind, kTitle);
}

}  // namespace

void endSteps(Run& run) {
  ProcessState& s = g();
  s.datMainteTime[1] = now();
  if (!stopped()) afterwards([] { M000MntRec(); });
  afterwards([&] { compactLink(run); });
  if (s.intMainteErr != 0) {
    abnormalEnd(run);
  } else if (s.intCancel == 0) {
    normalOutcome(run);
  } else {
    cancelledEnd(run);
  }
  if (run.msgKind == -1) return;
  endMessage(run);
  afterwards([] { unlock(); });
}

void closingSteps(Run& run, bool closeLog) {
  ProcessState& s = g();
  // A log that did not open again (after the version-up, or the system settings) is not closed:
  // the run has failed on it and said so already.
  if (closeLog && slotOpen(slotLog)) {
    int err = 0;
    const db::Recordset& log = s.rsSlot[slotLog];
    if (log.isSet() && log.isOpen()) rsclose(slotLog, err, false, run.msg);
    if (err != 0) errorBox(run, -4);
    err = 0;
    dbclose(slotLog, err, false, run.msg);
    if (err != 0) errorBox(run, -2);
  }
  s.intMainteErr = 0;
  trace(QStringLiteral(",[M000Sbn]　キャンセル Fom アンロード"));
  if (Progress* p = progress()) p->unload();
  trace(QStringLiteral(",[M000Sbn]　キャンセル Fom アンロード 済"));
  // A chained run that did not end normally stops the chain; a resume that did not tells the
  // start, which ends with it where no screen shows its window.
  if (run.f.Lab12 == 2 && run.msgKind != -1) s.intCancel = -1;
  if (run.resume && run.msgKind != ui::vbInformation) s.intCancel = -1;
}

}  // namespace vqm::sbn

namespace vqm {

void printFailures() {
  QTextStream err(stderr);
  for (const QString& line : failureLines(g().Lab8)) err << line << "\n";
}

void printFailure(const QString& line) { QTextStream(stderr) << line << "\n"; }

}  // namespace vqm
