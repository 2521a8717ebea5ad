#include "runcontrol/m000sbn.h"

#include "common/download.h"
#include "common/edition.h"
#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "hierarchy_parts/m200tbl.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000sbnrun.h"
#include "safety/dbprobe.h"
#include "safety/escape.h"
#include "safety/leftovers.h"
#include "safety/m000bak.h"
#include "safety/m000cmp.h"
#include "update/maintedatreg.h"

#include "lha/lha.h"
#include "os/paths.h"
#include "text/error.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <optional>
#include <vector>

namespace vqm {
namespace {

using namespace sbn;

// --- preparation ---

// The answer Yes ends the whole program at once; No goes on with the run.
void askSupport(const QString& text) {
  ProcessState& s = g();
  s.boxes.beep();
  const int answer =
      s.boxes.show(text + QStringLiteral(" サポートに連絡してください。"), ui::vbYesNo, kTitle);
  if (answer == ui::vbYes) {
    dballclose();
    traceclose();
    s.instanceLock.reset();
    std::exit(0);
  }
  if (answer != ui::vbNo) {
    msgwarnSelect(QStringLiteral("vqmm000"), 49, QStringLiteral("m000sbn"), QStringLiteral("act"),
                  QString::number(answer));
  }
}

void ensureSysDb() {
  if (slotOpen(slotSys)) return;
  ProcessState& s = g();
  const QString name = QStringLiteral("VQ") + QStringLiteral("SYS.MDB");
  const QString path = os::findExisting(s.strAppPath + QLatin1Char('/') + name);
  if (!path.isEmpty() && fsofileexist(path) == -1) {
    s.strSysDbPath[0] = path;
  } else {
    askSupport(QStringLiteral("システム(") + name + QStringLiteral(") ファイルありません。"));
  }
  QString msg;
  if (s000opn(msg) != 0) {
    askSupport(QStringLiteral("システム(") + name + QStringLiteral(") ファイル ") + msg);
  }
}

void closeLogDb() {
  int err = 0;
  QString msg;
  dbclose(slotLog, err, false, msg);
}

// A damaged page of the maintenance log would fail the run at a record it writes there, and
// no record could say why: the log is read whole before the run writes anything, and one that
// is not whole is refused as one that does not open.
bool wholeLogDb(Run& run, const QString& path) {
  QString problems;
  try {
    problems = g().dbSlot[slotLog].integrityCheck();
  } catch (const text::RuntimeError& e) {
    problems = e.description();
  }
  if (problems == QLatin1String("ok")) return true;
  trace(QStringLiteral(",[M000Sbn]　ﾃﾞｰﾀﾌｧｲﾙ異常(") + path + QLatin1Char(')'));
  run.msg = problems;
  errorBox(run, -1, path);
  closeLogDb();
  return false;
}

// False when the maintenance log could not be opened or is not whole (after the error box).
bool ensureLogDb(Run& run) {
  ProcessState& s = g();
  const QString path = s.strAppPath + QStringLiteral("/Vqm.Mdb");
  if (slotOpen(slotLog)) return wholeLogDb(run, path);
  int err = 0;
  dbopen(path, slotLog, false, err, true, run.msg);
  if (err != 0) {
    errorBox(run, -1, path);
    return false;
  }
  rsopen(QStringLiteral("T000"), slotLog, slotLog, err, false, run.msg);
  if (err != 0) {
    errorBox(run, -3);
    closeLogDb();
    return false;
  }
  if (!wholeLogDb(run, path)) return false;
  step(run, [&] {
    db::Recordset& log = s.rsSlot[slotLog];
    if (log.bof() && log.eof()) {
      s.Lab8 = 1;
      return;
    }
    log.moveLast();
    const qint32 last = log.value(QStringLiteral("L000")).toInt();
    // A resumed run goes on under the number of the run it resumes.
    s.Lab8 = run.resume ? last : last + 1;
  });
  return true;
}

void standardFiles() {
  ProcessState& s = g();
  s.strStdMdb = M200TblFile(QStringLiteral("T154"), 0);
  s.strStdMdb2.clear();
  s.blnStdSplit = false;
  if (!s.strStdMdb.isEmpty()) {
    // Before the first "." of the file name: a dot in a folder name is no extension.
    const qsizetype nameStart = s.strStdMdb.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = s.strStdMdb.indexOf(QLatin1Char('.'), nameStart);
    s.strStdMdb2 = dot < 0 ? s.strStdMdb + QLatin1Char('2')
                           : s.strStdMdb.left(dot) + QLatin1Char('2') + s.strStdMdb.mid(dot);
    s.blnStdSplit = fsofileexist(s.strStdMdb2) == -1;
  }
  trace(QStringLiteral("(M000Sbn)「vq標準2.mdb」があるかの判定:") +
        (s.blnStdSplit ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char('[') +
        now().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(']'));
}

// From the settings check to the standard data files; false when the run ends at once
// through the closing steps without closing slot 19.
bool prepareRun(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  if (f.Lab0 != -1) {
    int err = 0;
    // A check that broke off has not passed.
    if (!prepare(run, [&] {
          runCallees().M000Chk(run.targets, run.backups, run.compactions, err, 0, run.msg);
        })) {
      return false;
    }
    if (err != 0) return false;
  }
  run.startText = timeText(now());
  run.resume = f.Lab0 == -1;
  prepare(run, [&] { run.ind = runOperation(f); });
  run.unfinished = s.strMainte[kAuto] == QLatin1String("2");
  s.strMainte[kAuto] = QStringLiteral("2");
  if (!writeItem(kAuto)) {
    errorBox(run, -5);
    return false;
  }
  s.strMainte[kAutoMode] = s.Command;
  if (!writeItem(kAutoMode)) {
    errorBox(run, -5);
    return false;
  }
  step(run, [] { ensureSysDb(); });
  // A run killed earlier left temporaries that only the same work on the same file would take
  // away, and this run may never do it: they go now, before anything is backed up or written.
  removeLeftovers();
  if (!ensureLogDb(run)) return false;
  s.datMainteTime[0] = now();
  step(run, [] { standardFiles(); });
  return true;
}

// --- the operations ---

QString takes(const CheckValue& box, const QString& yes, const QString& no) {
  return box.isChecked() ? yes : no;
}

QStringList settingsTexts(const Run& run) {
  PanelModel& f = run.f;
  const int i = run.ind;
  const QString folder = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ:");
  const QString file = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ:");
  const QString work = QStringLiteral("作業領域:");
  const auto backup = [&] {
    return QStringLiteral("標準ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟを") +
           takes(f.Check9(i), QStringLiteral("とる"), QStringLiteral("とらない"));
  };
  const auto yesNo = [](const CheckValue& box) {
    return takes(box, QStringLiteral("する"), QStringLiteral("しない"));
  };
  const auto compact = [&] { return QStringLiteral("最適化を") + yesNo(f.Check8(i)); };
  const auto system = [&] { return QStringLiteral("ｼｽﾃﾑ設定を更新") + yesNo(f.Check7(i)); };
  switch (i) {
    case 0:
      return {backup(), folder + f.ImText0(i).text(), file + f.ImText1(i).text(),
              work + f.ImText2(i).text(), compact()};
    case 1: {
      QStringList texts;
      // The revision goes on from its saved user data list.
      if (g().strMainte[kHyojynUser] == QLatin1String("1")) {
        texts << QStringLiteral("ﾕｰｻﾞ更新ﾌﾗｸﾞより実行");
      }
      const QString copy = f.Check5(i).isChecked() ? QStringLiteral("する:") + f.ImText6(i).text()
                                                   : QStringLiteral("しない");
      return texts << backup() << folder + f.ImText0(i).text() << file + f.ImText1(i).text()
                   << QStringLiteral("ｺﾋﾟｰを") + copy << system() << compact();
    }
    case 2:
      return {backup(),
              folder + f.ImText0(i).text(),
              file + f.ImText1(i).text(),
              work + f.ImText2(i).text(),
              QStringLiteral("新単価ﾃﾞｰﾀｺﾋﾟｰ先ﾌｫﾙﾀﾞ:") + f.ImText6(i).text(),
              system(),
              compact()};
    case 4:
      return {folder + f.ImText0(i).text(), file + f.ImText1(i).text(), work + f.ImText2(i).text()};
    case 6:
      return {folder + f.ImText0(i).text(), file + f.ImText1(i).text(), compact()};
    case 30:
      return {folder + f.ImText0(i).text(), file + f.ImText1(i).text()};
    case 31:
      return {work + f.ImText2(i).text(),
              QStringLiteral("ﾘｽﾄｱ先:") + f.ImText3(i).text() +
                  takes(f.Check3(i), QStringLiteral("元のﾌｫﾙﾀﾞ"), QStringLiteral("指定"))};
    case 33:
      return {work + f.ImText2(i).text()};
    default:
      return {};
  }
}

void settingsLog(Run& run) {
  QStringList texts;
  step(run, [&] { texts = settingsTexts(run); });
  for (const QString& text : texts) {
    step(run, [&] {
      M000LogAdd(static_cast<qint16>(run.ind), QString(), QString(), QString(), text, QString(), 2);
    });
  }
}

// The backup of operations 4 and 30, and the escape backup; false when it failed. A failed
// backup has shown its cause; the run then ends abnormally with its end message, as after a
// failed compaction.
bool backup(Run& run, const QString& list) {
  int err = 0;
  step(run, [&] { runCallees().M000Bak(list, err, 0, run.msg); });
  if (err != 0 && g().intMainteErr == 0) g().intMainteErr = err;
  return err == 0;
}

// A new run begins: what an earlier run kept is no longer this run's, once an update that
// never ended is written back. False when that failed: the run goes no further.
bool newEscape(Run& run) {
  if (!unfinishedRunBack(run)) return false;
  forgetEscapeRecord();
  return true;
}

// The local download list goes into the escape backup with the data: files a run registered
// there must not stay registered once their changes are written back, or they would never be
// offered again. The list exists once the file grid found the maker's list.
QString withDownloadList(const QString& list) {
  if (list.isEmpty() || !g().blnDownDb) return list;
  const QString local = installationRoot() + QLatin1Char('/') + localDownloadListName();
  if (fsofileexist(local) == 0 || escapePaths(list).contains(local)) return list;
  return local + QLatin1Char('|') + list;
}

// The escape backup, whose identity is kept for the restore and for a resumed run.
bool escapeBackup(Run& run, const QString& backups) {
  const QString list = withDownloadList(backups);
  if (!backup(run, list)) return false;
  if (list.isEmpty() || stopped()) return true;
  const QString archive = M000BakArchive(run.ind);
  // The backup kept the identity as it wrote the archive; read again only when it could not.
  run.escape = keptBackup(archive);
  if (!run.escape) run.escape = identifyEscape(archive);
  if (run.escape) {
    run.escape->paths = escapePaths(list);
    run.escape->operation = run.ind;
  }
  if (run.escape && !saveEscapeRecord(*run.escape)) {
    trace(QStringLiteral(",[M000Sbn]　退避ﾌｧｲﾙの記録に失敗"));
  }
  return true;
}

// An earlier pass of this run made the escape backup.
void continuedEscape(Run& run) { run.escape = loadEscapeRecord(); }

// The test before the backup, then the backup: where the run goes when either failed (a
// declined or failed test leaves, as it has told the user why), nothing when both went well.
std::optional<Next> backupChecked(Run& run) {
  int err = 0;
  step(run, [&] { runCallees().M000BakChk(run.targets, err, 0, run.msg); });
  if (err != 0) return Next::Leave;
  if (!backup(run, run.targets)) return Next::EndSteps;
  return std::nullopt;
}

// Mainte may change the sub-code it is given.
void mainteWith(Run& run, int mode, int& sub) {
  step(run, [&] { runCallees().Mainte(mode, sub); });
}

void mainte(Run& run, int mode, int sub) { mainteWith(run, mode, sub); }

void compact(Run& run, const QString& list) {
  step(run, [&] { runCallees().M000Cmp(run.ind, list); });
}

void progress(const QString& text) {
  setProgressText(text);
  g().events.doEvents();
}

// After the system settings closed the system and the maintenance databases.
void reopenDatabases(Run& run) {
  step(run, [] {
    QString msg;
    if (!slotOpen(slotSys)) s000opn(msg);
  });
  step(run, [&] {
    if (slotOpen(slotLog)) return;
    int err = 0;
    dbopen(g().strAppPath + QStringLiteral("/Vqm.Mdb"), slotLog, false, err, true, run.msg);
    // The records of the rest of the run need the table too.
    if (err == 0) rsopen(QStringLiteral("T000"), slotLog, slotLog, err, true, run.msg);
  });
}

// The unit-price name list that the suite's other programs cache is stale after new prices.
void cachedNameList(Run& run) {
  step(run, [] {
    ProcessState& s = g();
    if (!s.blnTankaChange) return;
    trace(QStringLiteral(",[M000Sbn]　PW関連 指定のファイル削除"));
    const QString path = s.strPDPath + s.strOEMName + QStringLiteral("/VqSys/") +
                         QStringLiteral("lst_tankaname.xml");
    const QString found = os::findExisting(path);
    if (!found.isEmpty() && fsofileexist(found) == -1) {
      QFile::remove(found);
      trace(QStringLiteral(",[M000Sbn]　PW関連 指定のファイル削除：") + path);
    }
  });
  g().blnTankaChange = false;
}

Next differential(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  if (run.resume) {
    // A resumed run writes back the escape archive of the run it resumes.
    continuedEscape(run);
  } else {
    settingsLog(run);
    if (!newEscape(run)) return Next::EndSteps;
    if (!(run.targets.isEmpty() && run.backups.isEmpty()) && !escapeBackup(run, run.backups)) {
      return Next::EndSteps;
    }
  }
  // Stopped before the update began (cancelled, or failed by a runtime error): nothing to
  // write back.
  if (stopped()) return Next::EndSteps;
  const QString appliedBefore = s.strMainte[kLastNo];
  step(run, [&] {
    save(kBackDir, f.ImText0(0).text());
    save(kBackFile, f.ImText1(0).text());
    save(kTempDir, f.ImText2(0).text());
  });
  mainte(run, 0, 0);
  if (f.Lab0 == -1) f.Lab0 = 0;
  if (!stopped()) mainte(run, 0, -1);
  if (!stopped()) compact(run, run.compactions);
  if (stopped()) {
    trace(QStringLiteral(",[M000Sbn]　差分 中止 or エラー"));
    trace(QStringLiteral(",[M000Sbn]　差分 中止 or エラー リストｱ"));
    M000SbnRes(run);
    // The driver moved the applied update number on as archives were applied, and stored it
    // once they all were; the data are back as they were, and so is the number.
    save(kLastNo, appliedBefore);
  } else {
    normalEnd(run);
    writeItem(kLastNo);
    f.Label(1).setCaption(s.strMainte[kLastNo]);
  }
  return Next::EndSteps;
}

void waitForDrive() {
  ProcessState& s = g();
  while (direxist(s.strMainte[kNewBDir]) != -1) {
    const int answer = s.boxes.show(QStringLiteral("ドライブの準備ができていません。"),
                                    ui::vbRetryCancel | ui::vbCritical, kTitle);
    if (answer == ui::vbCancel) return;
    if (answer != ui::vbRetry) {
      msgwarnSelect(QStringLiteral("vqmm000"), 44, QStringLiteral("m000sbn"), QStringLiteral("ret"),
                    QString::number(answer));
    }
  }
}

// True when a file of the revision's grid is on the CD.
bool revisionCd(PanelModel& f) {
  if (!f.hasSS(1)) return false;
  const ui::Sheet& grid = f.SS(1);
  for (int row = 1; row <= grid.MaxRows() - 1; ++row) {
    if (fsofileexist(grid.GetText(1, row)) == -1) return true;
  }
  return false;
}

void cdLoop(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  int counter = 1;
  int answer = 0;
  while (answer != ui::vbNo && !stopped()) {
    if (answer == 0) {
      ++counter;
      mainteWith(run, 1, counter);
    }
    if (stopped()) break;
    // Only a count of exactly one is a single CD; an unknown count (0) asks. Nobody can
    // change the CD of an unattended run: asking would only go round for ever on default
    // answers.
    if (f.ImNumber10(1).value() == 1 || f.Lab12 == 4 || !s.boxes.canAsk()) {
      answer = ui::vbNo;
    } else {
      cancelButton(false);
      answer = s.boxes.show(
          QString::number(counter) + QStringLiteral("枚目の標準改訂ＣＤがありますか？"),
          ui::vbYesNo | ui::vbQuestion, kTitle);
    }
    if (answer == ui::vbYes) {
      const int ok =
          s.boxes.show(QStringLiteral("ＣＤを") + QString::number(counter) +
                           QStringLiteral("枚目のＣＤと入れ替えて[ＯＫ]を押してください。"),
                       ui::vbOKCancel | ui::vbInformation, kTitle);
      if (ok == ui::vbOK) {
        answer = 0;
        waitForDrive();
        if (!revisionCd(f)) {
          s.boxes.beep();
          s.boxes.show(QStringLiteral("「標準改訂」用のCDではありません。"),
                       ui::vbOKOnly | ui::vbExclamation, kTitle);
          answer = 1;
        }
      } else if (ok != ui::vbCancel) {
        msgwarnSelect(QStringLiteral("vqmm000"), 45, QStringLiteral("m000sbn"),
                      QStringLiteral("ret"), QString::number(ok));
      }
    } else if (answer == ui::vbNo) {
      if (!stopped()) {
        int sub = -2;
        mainteWith(run, 1, sub);
        if (sub != -2 && !stopped()) mainte(run, 1, -3);
      }
    } else {
      msgwarnSelect(QStringLiteral("vqmm000"), 47, QStringLiteral("m000sbn"), QStringLiteral("ret"),
                    QString::number(answer));
    }
    cancelButton(true);
  }
}

Next standardRevision(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  settingsLog(run);
  if (s.strMainte[kHyojynUser].isEmpty()) {
    if (!newEscape(run)) return Next::EndSteps;
    if (!escapeBackup(run, run.backups)) return Next::EndSteps;
    // Stopped before the update began: the data are as the archive holds them, and a later
    // run must not take this run for one that never ended and write them back.
    if (stopped()) forgetEscapeRecord();
  } else {
    // An earlier pass of this revision made the escape backup.
    continuedEscape(run);
  }
  if (stopped()) return Next::EndSteps;
  s.strMainte[kLastNo] = QStringLiteral("0000");
  step(run, [&] {
    save(kBackDir, f.ImText0(1).text());
    save(kBackFile, f.ImText1(1).text());
  });
  step(run, [&] { cdLoop(run); });
  if (!stopped()) mainte(run, 1, -1);
  if (!stopped()) step(run, [&] { runCallees().M000SysUpd(run.targets); });
  if (!stopped()) compact(run, run.compactions);
  progress(QStringLiteral("(標準改訂)設定中..."));
  bool reopen = false;
  step(run, [&] { reopen = f.Check7(1).isEnabled() && f.Check7(1).isChecked(); });
  if (reopen) reopenDatabases(run);
  restoreOrCleanUp(run);
  step(run, [&] {
    if (!f.Check5(1).isChecked()) {
      deleteFile(s.strAppPath + QStringLiteral("/Temp/") + QStringLiteral("vq標準.mdb"));
    }
  });
  return Next::EndSteps;
}

Next unitPriceRevision(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  settingsLog(run);
  if (!newEscape(run)) return Next::EndSteps;
  if (!escapeBackup(run, run.backups)) return Next::EndSteps;
  if (stopped()) return Next::EndSteps;
  step(run, [&] {
    save(kTempDir, f.ImText2(2).text());
    save(kTankaBackDir, f.ImText0(2).text());
    save(kTankaBackFile, f.ImText1(2).text());
  });
  mainte(run, 2, 0);
  if (!stopped() && s.ProKubu != 10) step(run, [] { runCallees().M000TanClr(); });
  if (!stopped()) step(run, [] { runCallees().M000Sys02(2); });
  if (!stopped()) compact(run, run.compactions);
  cachedNameList(run);
  progress(QStringLiteral("(単価改訂)設定中..."));
  bool reopen = false;
  step(run, [&] { reopen = f.Check7(2).isChecked(); });
  if (reopen) reopenDatabases(run);
  restoreOrCleanUp(run);
  return Next::EndSteps;
}

Next backupAndCompaction(Run& run) {
  PanelModel& f = run.f;
  settingsLog(run);
  if (const std::optional<Next> failed = backupChecked(run)) return *failed;
  step(run, [&] {
    if (g().intCancel == 0) {
      save(kBackDir, f.ImText0(4).text());
      save(kBackupFile, f.ImText1(4).text());
    }
    save(kTempDir, f.ImText2(4).text());
  });
  compact(run, run.targets);
  normalEnd(run);
  // The backup was made: a failed compaction does not undo it, and the window's exit must
  // not ask for another.
  if (g().intCancel == 0) f.Lab7 = 1;
  return Next::EndSteps;
}

Next districtUpdate(Run& run) {
  PanelModel& f = run.f;
  settingsLog(run);
  if (!newEscape(run)) return Next::EndSteps;
  if (!escapeBackup(run, run.backups)) return Next::EndSteps;
  if (stopped()) return Next::EndSteps;
  step(run, [&] {
    save(kTikuBackDir, f.ImText0(6).text());
    save(kTikuBackFile, f.ImText1(6).text());
  });
  mainte(run, 6, 0);
  if (!stopped()) compact(run, run.compactions);
  cachedNameList(run);
  restoreOrCleanUp(run);
  return Next::EndSteps;
}

Next backupOnly(Run& run) {
  PanelModel& f = run.f;
  settingsLog(run);
  if (const std::optional<Next> failed = backupChecked(run)) return *failed;
  step(run, [&] {
    if (g().intCancel == 0) {
      save(kBackupDir, f.ImText0(30).text());
      save(kBackupFile, f.ImText1(30).text());
    }
  });
  normalEnd(run);
  return Next::EndSteps;
}

Next restore(Run& run) {
  PanelModel& f = run.f;
  settingsLog(run);
  int err = 0;
  dbclose(slotSys, err, true, run.msg);
  step(run, [&] { save(kTempDir, f.ImText2(31).text()); });
  step(run, [&] { runCallees().M000Res(run.targets); });
  QString msg;
  s000opn(msg);
  normalEnd(run);
  return Next::EndSteps;
}

Next deletion(Run& run) {
  int result = 0;
  step(run, [&] { runCallees().m000chksys(result, 0, run.msg); });
  if (result != 0) return Next::Leave;
  step(run, [&] { runCallees().m000del(run.targets); });
  normalEnd(run);
  return Next::EndSteps;
}

Next compaction(Run& run) {
  PanelModel& f = run.f;
  settingsLog(run);
  step(run, [&] { save(kTempDir, f.ImText2(33).text()); });
  compact(run, run.targets);
  normalEnd(run);
  return Next::EndSteps;
}

// The item of "Mainte" that holds the folder an update operation takes the maker's
// deliveries from (-1: the operation takes none).
int sourceItem(int ind) {
  switch (ind) {
    case 0:
      return 2;
    case 1:
    case 2:
      return kNewBDir;
    case 6:
      return 14;
    default:
      return -1;
  }
}

// A source folder that is named but not there (a typing error on the starter's command line,
// a drive not mounted) refuses the run: it would find nothing to apply and end normally, and
// the chain would go on as if the updates had been applied.
bool sourceMissing(Run& run) {
  const int item = sourceItem(run.ind);
  if (item < 0 || run.resume) return false;
  const QString folder = g().strMainte[static_cast<std::size_t>(item)].trimmed();
  if (folder.isEmpty() || direxist(folder) == -1) return false;
  trace(QStringLiteral(",[M000Sbn]　ﾌｫﾙﾀﾞなし(") + folder + QLatin1Char(')'));
  step(run, [&] {
    M000LogAdd(static_cast<qint16>(run.ind), folder, QString(), QString(),
               QStringLiteral("ﾒﾝﾃﾅﾝｽﾌｫﾙﾀﾞ"), QStringLiteral("指定されたﾌｫﾙﾀﾞが存在しません。"), 1);
  });
  g().intMainteErr = text::kErrPathNotFound;
  return true;
}

// The grid columns of the installed files an update operation writes.
std::vector<int> writtenColumns(int ind) {
  switch (ind) {
    case 0:
      return {4, 6};
    case 1:
    case 6:
      return {3, 4};
    case 2:
      return {4, 5};
    default:
      return {};
  }
}

// The installed data files the operation will write that exist: its grid's files and the
// standard and user files every update reads.
QStringList writtenFiles(const Run& run) {
  QStringList files;
  const auto add = [&](const QString& path) {
    const QString found = os::findExisting(path.trimmed());
    if (!found.isEmpty() && QFileInfo(found).isFile() && !files.contains(found)) files << found;
  };
  QString stdFile, stdTable, userFile, userTable;
  m000filmntsys(QStringLiteral("T154"), stdFile, stdTable, userFile, userTable);
  add(stdFile);
  add(userFile);
  if (!run.f.hasSS(run.ind)) return files;
  const ui::Sheet& grid = run.f.SS(run.ind);
  for (int row = 1; row < grid.MaxRows(); ++row) {
    for (const int col : writtenColumns(run.ind)) add(grid.GetText(col, row));
  }
  return files;
}

// Records the file that the run cannot use with the error that says why, and fails the run.
void unusable(Run& run, const QString& path, const QString& table, int number,
              const QString& text) {
  trace(QStringLiteral(",[M000Sbn]　ﾃﾞｰﾀﾌｧｲﾙ異常(") + path + QLatin1Char(')'));
  step(run, [&] {
    M000LogAdd(static_cast<qint16>(run.ind), path, table, QString(), QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ確認"),
               QStringLiteral("ｺｰﾄﾞ=") + QString::number(number) + QStringLiteral(" 内容=") + text,
               1);
  });
  if (g().intMainteErr == 0) g().intMainteErr = number;
}

// Each file that is there but cannot be opened or read whole (damaged, another password) is
// recorded with what the open said, and fails the run; true when one did.
bool unreadable(Run& run, const QStringList& files, const std::vector<int>& letters) {
  bool failed = false;
  for (const QString& path : files) {
    ProbeResult probe;
    step(run, [&] { probe = probeDatabase(path, letters, false, true); });
    if (probe.openErr == 0) continue;
    unusable(run, path, probe.table, probe.openErr, probe.openText);
    failed = true;
  }
  return failed;
}

// The local list that the set-up could not make (a full or failing disk) is made now: the
// registration would otherwise fail on it only after the update is applied. False when it
// cannot be made, after its record.
bool localListMade(Run& run, const QStringList& lists) {
  if (lists.size() != 1) return true;
  const QString local = localDownloadList();
  try {
    downloadmake(lists.front(), local);
    return true;
  } catch (const text::RuntimeError& e) {
    unusable(run, local, QString(), e.number(), e.description());
    return false;
  }
}

// A data file the update will write that cannot be read whole refuses the update before
// anything is written: the run would otherwise write the files around it, which its escape
// backup may not hold, and end normally.
bool unreadableData(Run& run) {
  if (writtenColumns(run.ind).empty()) return false;
  static const std::vector<int> kLetters = {11, 12, 13, 14, 10, 15, 20, 1, 19};
  return unreadable(run, writtenFiles(run), kLetters);
}

// So does a download list the update reads and registers into, also where no run reads the
// damage: without the maker's list or this installation's the run would apply again what it
// applied before, or register nothing of what it applies, and end normally.
bool unreadableLists(Run& run) {
  if (writtenColumns(run.ind).empty()) return false;
  const QStringList lists = registrationLists(commandSourceFolder(g().Command));
  if (!localListMade(run, lists)) return true;
  return unreadable(run, lists, {slotDown});
}

Next operation(Run& run) {
  if (sourceMissing(run)) return Next::EndSteps;
  // Both named where both are unusable.
  const bool data = unreadableData(run);
  if (unreadableLists(run) || data) return Next::EndSteps;
  switch (run.ind) {
    case 0:
      return differential(run);
    case 1:
      return standardRevision(run);
    case 2:
      return unitPriceRevision(run);
    case 4:
      return backupAndCompaction(run);
    case 6:
      return districtUpdate(run);
    case 30:
      return backupOnly(run);
    case 31:
      return restore(run);
    case 32:
      return deletion(run);
    case 33:
      return compaction(run);
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 48, QStringLiteral("m000sbn"), QStringLiteral("ind"),
                    QString::number(run.ind));
      return Next::EndSteps;
  }
}

}  // namespace

void M000Sbn() {
  // An error that the window's set-up left behind is not this run's.
  g().intMainteErr = 0;
  Run run(g().panel);
  if (!prepareRun(run)) {
    closingSteps(run, false);
    return;
  }
  if (operation(run) == Next::EndSteps) endSteps(run);
  closingSteps(run, true);
}

}  // namespace vqm
