#include "runcontrol/m000sbn.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "hierarchy_core/m200tbl.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000mntrec.h"
#include "runcontrol/pathutil.h"
#include "runcontrol/q000f.h"
#include "safety/escape.h"
#include "safety/m000bak.h"

#include "lha/lha.h"
#include "os/paths.h"
#include "text/error.h"
#include "ui/grid.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <optional>

namespace vqm {
namespace {

const QString kTitle = QStringLiteral("確認");
const QString kErrorTitle = QStringLiteral("確認[VQM]");
const QString kSection = QStringLiteral("Mainte");
const QString kMaintenance = QStringLiteral("Maintenance");
const QChar kCr = QLatin1Char('\r');
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;
constexpr qint64 kLinkLimit = qint64{1024} * 1024 * 1024;
// The number a failure gets when the error carries none of the old runtime's numbers.
constexpr int kErrOther = text::kErrInvalidCall;

// Items of "Mainte".
constexpr int kAuto = 0;
constexpr int kAutoMode = 1;
constexpr int kLastNo = 3;
constexpr int kBackDir = 4;
constexpr int kBackFile = 5;
constexpr int kTempDir = 6;
constexpr int kBackupDir = 7;
constexpr int kBackupFile = 8;
constexpr int kNewBDir = 9;
constexpr int kTankaBackDir = 10;
constexpr int kTankaBackFile = 11;
constexpr int kHyojynUser = 13;
constexpr int kTikuBackDir = 15;
constexpr int kTikuBackFile = 16;

// How an operation's steps end: in the end steps, or leaving without end message (closing
// steps with slot 19 only).
enum class Next { EndSteps, Leave };

struct Run {
  explicit Run(PanelModel& panel) : f(panel) {}

  PanelModel& f;  // the main window's values
  int ind = 0;
  bool resume = false;
  QString targets;
  QString backups;
  QString compactions;
  QString startText;
  QString msg;  // what the called routines append
  int msgKind = 0;
  QString msgText;
  // The escape archive this run made, or the one the interrupted run it continues made. Only
  // an archive that still matches it is written back: one of the same name left by an earlier
  // run holds older data.
  std::optional<EscapeArchive> escape;
  bool noEscape = false;   // the restore found no backup of this run
  QString restoreFailure;  // the escape archive that could not be written back
};

QDateTime now() { return g().clock->now(); }

QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")); }

void trace(const QString& text) { traceput(text); }

bool stopped() { return g().intCancel != 0 || g().intMainteErr != 0; }

bool modalEdition() {
  const int k = g().ProKubu;
  return k == 3 || k == 9 || k == 15 || k == 18;
}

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

void errorBox(Run& run, int code, const QString& path = QString()) {
  const QString m = QStringLiteral(" [") + run.msg + QLatin1Char(']');
  switch (code) {
    case -1:
      return errorBox(run, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + path +
                               QStringLiteral("] のｵｰﾌﾟﾝに失敗しました。") + m);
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

// Runs one statement of the preparation: a runtime error is shown in the error box and the
// preparation goes on. False when it raised.
template <typename Body>
bool prepare(Run& run, Body&& body) {
  QString description;
  try {
    body();
    return true;
  } catch (const text::RuntimeError& e) {
    description = e.description();
  } catch (const lha::Error& e) {
    description = e.message();
  } catch (const std::exception& e) {
    description = QString::fromUtf8(e.what());
  }
  errorBox(run, description);
  return false;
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

template <typename Body>
void step(Run& run, Body&& body) {
  try {
    body();
  } catch (const text::RuntimeError& e) {
    failed(run, e.number(), e.description());
  } catch (const lha::Error& e) {
    failed(run, kErrOther, e.message());
  } catch (const std::exception& e) {
    failed(run, kErrOther, QString::fromUtf8(e.what()));
  }
}

// The end steps come after the run's outcome is settled: a runtime error there is traced
// and passed over, and the outcome stays what it was.
template <typename Body>
void afterwards(Body&& body) {
  try {
    body();
  } catch (const text::RuntimeError& e) {
    trace(QStringLiteral(",[M000Sbn]　ｺｰﾄﾞ=") + QString::number(e.number()) +
          QStringLiteral(" 内容=") + e.description());
  } catch (const lha::Error& e) {
    trace(QStringLiteral(",[M000Sbn]　") + e.message());
  } catch (const std::exception& e) {
    trace(QStringLiteral(",[M000Sbn]　") + QString::fromUtf8(e.what()));
  }
}

// Writes an item of "Mainte" from strMainte; false when the store refused it.
bool writeItem(int item) {
  int err = 0;
  QString key = QString::number(item);
  QString msg;
  registry(nullptr, kSection, key, kRegWrite, err, false, msg);
  return err == 0;
}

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
  if (!found.isEmpty() && fsofileexist(found) == -1) QFile::remove(found);
}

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

// False when the maintenance log could not be opened (after the error box).
bool ensureLogDb(Run& run) {
  if (slotOpen(slotLog)) return true;
  ProcessState& s = g();
  const QString path = s.strAppPath + QStringLiteral("/Vqm.Mdb");
  int err = 0;
  dbopen(path, slotLog, false, err, true, run.msg);
  if (err != 0) {
    errorBox(run, -1, path);
    return false;
  }
  rsopen(QStringLiteral("T000"), slotLog, slotLog, err, false, run.msg);
  if (err != 0) {
    errorBox(run, -3);
    int closeErr = 0;
    QString closeMsg;
    dbclose(slotLog, closeErr, false, closeMsg);
    return false;
  }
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
  step(run, [&] {
    for (const QString& text : settingsTexts(run)) {
      M000LogAdd(static_cast<qint16>(run.ind), QString(), QString(), QString(), text, QString(), 2);
    }
  });
}

// The backup of operations 4 and 30, and the escape backup; false when it failed.
bool backup(Run& run, const QString& list) {
  int err = 0;
  step(run, [&] { runCallees().M000Bak(list, err, 0, run.msg); });
  return err == 0;
}

// A new run begins: what an earlier run kept is no longer this run's.
void newEscape() { forgetEscapeRecord(); }

// The escape backup, whose identity is kept for the restore and for a resumed run.
bool escapeBackup(Run& run, const QString& list) {
  if (!backup(run, list)) return false;
  if (list.isEmpty() || stopped()) return true;
  run.escape = identifyEscape(M000BakArchive(run.ind));
  if (run.escape && !saveEscapeRecord(*run.escape)) {
    trace(QStringLiteral(",[M000Sbn]　退避ﾌｧｲﾙの記録に失敗"));
  }
  return true;
}

// An earlier pass of this run made the escape backup.
void continuedEscape(Run& run) { run.escape = loadEscapeRecord(); }

bool backupChecked(Run& run) {
  int err = 0;
  step(run, [&] { runCallees().M000BakChk(run.targets, err, 0, run.msg); });
  return err == 0 && backup(run, run.targets);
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

void cancelButton(bool enabled) {
  if (ProgressWindow* w = progressWindow()) w->VSEBtn(1).setEnabled(enabled);
}

bool cancelButtonEnabled() {
  ProgressWindow* w = progressWindow();
  return w != nullptr && w->VSEBtn(1).isEnabled();
}

// After the system settings closed the system and the maintenance databases.
void reopenDatabases(Run& run) {
  step(run, [&] {
    QString msg;
    if (!slotOpen(slotSys)) s000opn(msg);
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
    s.blnTankaChange = false;
  });
}

// --- restore and normal end ---

void clearWorkFiles(Run& run) {
  step(run, [&] {
    ProcessState& s = g();
    forgetEscapeRecord();
    save(kHyojynUser, QString());
    QString mente = s.strAppPath + QStringLiteral("/Mente/");
    M000ClrDir(mente);
    deleteFile(s.strAppPath + QStringLiteral("/Ss") + QString::number(run.ind) +
               QStringLiteral("Shosai.DAT"));
  });
}

void normalEnd(Run& run) {
  ProcessState& s = g();
  s.strMainte[kAuto] = QStringLiteral("0");
  if (!writeItem(kAuto)) errorBox(run, -5);
  s.strMainte[kAutoMode].clear();
  if (!writeItem(kAutoMode)) errorBox(run, -5);
  clearWorkFiles(run);
}

// Writes the escape archive back. Cancel cannot stop it half-way: the cancel button is off
// meanwhile and M000Res runs to its end once begun. A failed restore leaves the run
// abnormal and is named in the end message.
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

void M000SbnRes(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  trace(QStringLiteral(",[M000Sbn-M000SbnRes]　異常終了時のﾘｽﾄｱ(") + QString::number(run.ind) +
        QLatin1Char(')'));
  QString work;
  int dirItem = kBackDir;
  int fileItem = kBackFile;
  try {
    switch (run.ind) {
      case 0:
        work = f.ImText2(0).text();
        break;
      case 1:
        work = s.strAppPath + QStringLiteral("/Temp");
        break;
      case 2:
        work = f.ImText2(2).text();
        dirItem = kTankaBackDir;
        fileItem = kTankaBackFile;
        break;
      case 6:
        // The district update has an escape backup like the others: it is written back too.
        work = s.strAppPath + QStringLiteral("/Temp");
        dirItem = kTikuBackDir;
        fileItem = kTikuBackFile;
        break;
      default:
        return;
    }
  } catch (const text::RuntimeError& e) {
    failed(run, e.number(), e.description());
    return;
  }
  int err = 0;
  dbclose(slotSys, err, true, run.msg);
  step(run, [&] { f.ImText2(31).setText(work); });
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

Next differential(Run& run) {
  ProcessState& s = g();
  PanelModel& f = run.f;
  if (run.resume) {
    // A resumed run writes back the escape archive of the run it resumes.
    continuedEscape(run);
  } else {
    settingsLog(run);
    newEscape();
    if (!(run.targets.isEmpty() && run.backups.isEmpty()) && !escapeBackup(run, run.backups)) {
      return Next::Leave;
    }
  }
  // Stopped before the update began (cancelled, or failed by a runtime error): nothing to
  // write back.
  if (stopped()) return Next::EndSteps;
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
bool revisionCd() {
  const M000F* window = mainWindow();
  if (window == nullptr || !window->hasSS(1)) return false;
  const ui::Grid& grid = window->SS(1);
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
        if (!revisionCd()) {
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
    newEscape();
    if (!escapeBackup(run, run.backups)) return Next::Leave;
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
  newEscape();
  if (!escapeBackup(run, run.backups)) return Next::Leave;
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
  if (!backupChecked(run)) return Next::Leave;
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
  newEscape();
  if (!escapeBackup(run, run.backups)) return Next::Leave;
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
  if (!backupChecked(run)) return Next::Leave;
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

Next operation(Run& run) {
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

// --- end and closing ---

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
  if (!modalEdition()) {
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
  if (s.ProKubu != 15 && s.ProKubu != 18) return;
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
  if (!modalEdition()) afterwards([] { maintetime(1); });
  afterwards([] { unlock(); });
}

void endMessage(const Run& run) {
  ProcessState& s = g();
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
  if (closeLog) {
    int err = 0;
    rsclose(slotLog, err, false, run.msg);
    if (err != 0) errorBox(run, -4);
    err = 0;
    dbclose(slotLog, err, false, run.msg);
    if (err != 0) errorBox(run, -2);
  }
  s.intMainteErr = 0;
  trace(QStringLiteral(",[M000Sbn]　キャンセル Fom アンロード"));
  if (ProgressWindow* w = progressWindow()) w->unload();
  trace(QStringLiteral(",[M000Sbn]　キャンセル Fom アンロード 済"));
  // A chained run that did not end normally stops the chain.
  if (run.f.Lab12 == 2 && run.msgKind != -1) s.intCancel = -1;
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
