// The run-settings check: the operation's folders, archive name and system file, the file
// grid (chkgrid.cpp), then one box with every problem found.

#include "safety/chkrun.h"
#include "safety/m000bak.h"
#include "safety/m000chk.h"
#include "safety/probes.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/sschk.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "os/paths.h"
#include "text/error.h"
#include "ui/msgbox.h"
#include "ui/sheet.h"

#include <QDir>
#include <QFileInfo>

namespace vqm {
namespace {

const QString kTag = QStringLiteral(",[M000Chk]　");
const QString kBackupFolder = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ");
const QString kArchiveName = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ");
const QString kWorkFolder = QStringLiteral("作業ﾌｫﾙﾀﾞ");
const QString kCopyFolder = QStringLiteral("新標準ﾃﾞｰﾀのｺﾋﾟｰ先ﾌｫﾙﾀﾞ");
const QString kRestoreFolder = QStringLiteral("ﾘｽﾄｱ先ﾌｫﾙﾀﾞ");
const QString kSystemFile = QStringLiteral("ｼｽﾃﾑﾌｧｲﾙ");

constexpr int kMaxFiles = kMaxBackupFiles;

// The checks of the operation's settings. code carries from check to check: a passed check
// leaves it, a failed one sets it, and a writable check after a passed one runs only while
// it is 0.
struct SettingsCheck {
  CheckRun& run;
  int code = 0;

  void fail(int failed, const QString& subject) {
    code = failed;
    run.msg += settingsLine(failed, subject);
  }
  // After the line of a failed write: the place that the system refused for want of
  // permission, which that line does not name.
  void refusal(const QString& path) {
    const QString place = os::refusedPlace(path, os::Access::Write);
    if (!place.isEmpty()) run.msg += text::refusalText(place) + QLatin1Char('\r');
  }

  // The folder as it passed, "" when it did not.
  QString folder(const QString& text, const QString& subject);
  void writable(const QString& path, int failed, const QString& subject);
  QString backupSettings();
  void workFolder();
  void sameFolder(const QString& folder, const QString& subject);
  void copyFolder(int ind);
  void systemFile();
};

QString SettingsCheck::folder(const QString& text, const QString& subject) {
  const QString value = typedFolder(text);
  if (value.isEmpty()) {
    fail(1, subject);
    return QString();
  }
  const bool exists = direxist(value) != 0;
  if (exists && (value.contains(QLatin1Char('*')) || value.contains(QLatin1Char('?')))) {
    fail(3, subject);
    return QString();
  }
  if (!exists) {
    qint32 err = 0;
    QString ignored;
    M000MkDirs(value, err, ignored);
    if (err != 0) {
      fail(7, subject);
      refusal(value);
      return QString();
    }
  }
  return value;
}

void SettingsCheck::writable(const QString& path, int failed, const QString& subject) {
  if (isReadOnly(path)) {
    fail(failed, subject);
    refusal(path);
  } else {
    code = 0;
  }
}

bool badArchiveName(const QString& name) {
  static const QString refused = QStringLiteral("\\/:.;*?<>|\"");
  for (const QChar c : name) {
    if (refused.contains(c)) return true;
  }
  return false;
}

// The backup folder as it passed its check.
QString SettingsCheck::backupSettings() {
  const int ind = run.ind;
  const QString backup = folder(g().panel.ImText0(ind).text(), kBackupFolder);
  if (!backup.isEmpty() && code == 0) writable(backup, 4, kBackupFolder);
  code = 0;
  const QString name = g().panel.ImText1(ind).text().trimmed();
  if (name.isEmpty()) {
    fail(1, kArchiveName);
  } else if (badArchiveName(name)) {
    fail(3, kArchiveName);
  } else {
    run.archiveName = name;
    if (!backup.isEmpty()) {
      // One spelling of the extension; an existing archive is found whatever its case.
      const QString archive = backup + QLatin1Char('/') + name + QStringLiteral(".lzh");
      if (fsofileexist(archive) != 0) writable(archive, 5, kArchiveName);
    }
  }
  run.backupFolder = backup;
  return backup;
}

void SettingsCheck::workFolder() {
  run.workFolder = folder(g().panel.ImText2(run.ind).text(), kWorkFolder);
  if (!run.workFolder.isEmpty() && code == 0) writable(run.workFolder, 4, kWorkFolder);
}

void SettingsCheck::sameFolder(const QString& folder, const QString& subject) {
  if (folder == run.workFolder) fail(6, subject);
}

// Operation 2 needs its copy folder when a yearly unit-price file is given no standard file.
bool copyFolderNeeded() {
  const ui::Sheet& ss = g().panel.SS(2);
  QString last;
  for (int row = 1; row <= ss.MaxRows(); ++row) {
    const int kind = m000sschk(false, row, QString());
    last = ss.GetText(4, row).trimmed();
    switch (kind) {
      case kYearlyBasePrices:
      case kYearlyRentalPrices:
        if (last.isEmpty()) return true;
        break;
      case kBasePrices:
      case kPriceTable:
      case kUserBasePrices:
      case kUserPriceTable:
      case kUserPricePattern:
      case kNoName:
      case kNoSuchFile:
      case kNoUnitPriceFile:
        break;
      default: {
        const QString k = QString::number(kind);
        msgwarnSelect(QStringLiteral("vqmm000"), 5, QStringLiteral("m000chk"),
                      QStringLiteral("m000sschk(0, row, **)"), k);
        msgwarnSelect(
            QStringLiteral("vqmm000"), 5, QStringLiteral("m000chk"),
            QStringLiteral("m000sschk(0, ") + QString::number(row) + QStringLiteral(", **)"),
            k + QStringLiteral(" [") + last + QLatin1Char(']'));
        break;
      }
    }
  }
  return false;
}

void SettingsCheck::copyFolder(int ind) {
  run.copyFolder = folder(copyToFolder(ind), kCopyFolder);
  if (!run.copyFolder.isEmpty() && code == 0) writable(run.copyFolder, 4, kCopyFolder);
}

void SettingsCheck::systemFile() {
  const QString path = g().dbSlot[slotSys].isSet() ? g().dbSlot[slotSys].name() : QString();
  int err = 0;
  QString closeMsg;
  dbclose(slotSys, err, false, closeMsg);
  if (err != 0) run.msg += closeMsg;
  if (fsofileexist(path) != 0) writable(path, 5, kSystemFile);
  qint64 size = 0;
  int sizeCode = 0;
  QString sizeMsg;
  M000FilSize(path, size, sizeCode, false, sizeMsg);
  if (sizeCode == 0) {
    run.compactions += path + QLatin1Char('|');
    run.backups += path + QLatin1Char('|');
  } else {
    // The lines found so far stay; the size read's reason joins them.
    run.msg += sizeMsg;
  }
  QString openMsg;
  code = s000opn(openMsg);
  if (code != 0) run.msg += openMsg;
}

void folderChecks(SettingsCheck& check) {
  CheckRun& run = check.run;
  PanelModel& panel = g().panel;
  const int ind = run.ind;
  switch (ind) {
    case 0:
    case 4: {
      const QString backup = check.backupSettings();
      check.workFolder();
      check.sameFolder(backup, kBackupFolder);
      if (ind == 0) {
        // The grid keeps one empty row last; sorted with the rest it would come first and push
        // the last table of the last archive out of the rows the run applies.
        ui::Sheet& ss = panel.SS(0);
        sheetsort(ss, 1, 1, ss.MaxCols(), ss.MaxRows() - 1, 0, QStringLiteral("1,2"),
                  QStringLiteral("1,1"));
      }
      break;
    }
    case 1:
      check.backupSettings();
      if (panel.Check5(1).value() == 1) check.copyFolder(1);
      if (panel.Check7(1).value() == 1) check.systemFile();
      break;
    case 2:
      check.backupSettings();
      check.workFolder();
      if (copyFolderNeeded()) check.copyFolder(2);
      if (panel.Check7(2).value() == 1) check.systemFile();
      break;
    case 6:
    case 30:
      check.backupSettings();
      break;
    case 31:
      check.workFolder();
      if (panel.Check3(31).isChecked()) {
        run.restoreFolder = QStringLiteral("|");
      } else {
        const QString folder = check.folder(panel.ImText3(31).text(), kRestoreFolder);
        if (!folder.isEmpty() && check.code == 0) check.writable(folder, 4, kRestoreFolder);
        check.sameFolder(folder, kRestoreFolder);
        run.restoreFolder = folder;
      }
      break;
    case 32:
      break;
    case 33:
      check.workFolder();
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 6, QStringLiteral("m000chk"), QStringLiteral("ind"),
                    QString::number(ind));
      break;
  }
}

bool hasWorkFolder(int ind) { return ind == 0 || ind == 2 || ind == 4 || ind == 31 || ind == 33; }

// The restore and the compaction put nothing into their work folder here (they write beside
// each file), so nothing there is theirs to remove. The others remove what runs before put
// there, and only that.
bool emptiesWorkFolder(int ind) { return ind == 0 || ind == 2 || ind == 4; }

// Whether folder is, or lies above, inside: emptying it could touch what inside holds.
bool covers(const QString& folder, const QString& inside) {
  if (inside.isEmpty()) return false;
  const QString f = QDir::cleanPath(folder);
  const QString i = QDir::cleanPath(inside);
  return i == f || f == QStringLiteral("/") || i.startsWith(f + QLatin1Char('/'));
}

QString canonicalFolder(const QString& path) {
  const QString found = os::findExisting(path);
  return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

// What the tool put into the work folder is removed before the run: it must hold neither the
// program, nor the user's home, nor a folder of a file the run works on, nor the installation's
// data, system file or log.
void protectedWorkFolder(CheckRun& run) {
  if (!hasWorkFolder(run.ind) || run.workFolder.isEmpty()) return;
  const QString work = canonicalFolder(run.workFolder);
  if (work.isEmpty()) return;
  QStringList guarded = {canonicalFolder(g().strAppPath), canonicalFolder(QDir::homePath())};
  for (const QString* list : {&run.files, &run.backups, &run.compactions}) {
    for (const QString& file : list->split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
      guarded << QFileInfo(canonicalFolder(file)).path();
    }
  }
  for (const QString& folder : guarded) {
    if (covers(work, folder)) {
      run.msg += settingsLine(8, kWorkFolder);
      return;
    }
  }
  QStringList kept = registeredDataFiles();
  kept << g().strSysDbPath[0] << g().strAppPath + QStringLiteral("/Vqm.Mdb");
  for (const QString& file : kept) {
    const QString found = canonicalFolder(file);
    if (!found.isEmpty() && QFileInfo(found).path() == work) {
      run.msg += settingsLine(19, kWorkFolder);
      return;
    }
  }
}

void tooManyFiles(CheckRun& run) {
  for (const QString* list : {&run.files, &run.backups}) {
    if (list->count(QLatin1Char('|')) > kMaxFiles) {
      run.msg += settingsLine(9, QString());
      return;
    }
  }
}

// The first system archive of the maintenance folder newer than the last one applied; only
// the trace names it.
QString systemArchive() {
  QString folder = GetSetting(regApp(), QStringLiteral("Mainte"), QStringLiteral("Mainte.Dir"));
  if (folder.isEmpty() || direxist(folder) == 0) return QString();
  const QString last =
      GetSetting(regApp(), QStringLiteral("Mainte"), QStringLiteral("Mainte.LastNo"));
  const QDir dir(os::findExisting(folder));
  for (const QString& name :
       dir.entryList({QStringLiteral("SYS*.lzh")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    if (name.mid(3, 4) > last) return name;
  }
  return QString();
}

void refuse(CheckRun& run, int& err) {
  g().boxes.beep();
  g().boxes.show(run.msg + QLatin1Char('\r') + QStringLiteral("再度設定してください。"),
                 ui::vbCritical | ui::vbOKOnly, QStringLiteral("確認"));
  err = -1;
}

bool keepsWorkFiles() {
  const int e = g().ProKubu;
  return (e == 3 || e == 9 || e == 15 || e == 18) && g().panel.Lab12 != 2;
}

void finalSteps(CheckRun& run, int code, int& err) {
  traceput(kTag + QStringLiteral("ﾌｧｲﾙ設定ﾁｪｯｸ終了"));
  protectedWorkFolder(run);
  tooManyFiles(run);
  if (!run.msg.isEmpty() || g().intCancel != 0) {
    refuse(run, err);
    return;
  }
  if (run.files.isEmpty()) {
    run.backups.clear();
    run.compactions.clear();
  }
  err = code;
  if (!g().blnDownDb) {
    traceput(kTag + QStringLiteral("MtF=") + run.files + QStringLiteral("　MtS=") +
             (run.ind == 0 ? systemArchive() : QString()));
    err = 0;
  }
  // The maker's download list changes nothing about what the tool left in the work folder.
  if (err == 0 && emptiesWorkFolder(run.ind) && !run.workFolder.isEmpty() && !keepsWorkFiles()) {
    removeWorkFiles(run.workFolder);
  }
}

// Once the settings passed, the panel holds each field the check examined as it passed it: every
// later step, the settings the run saves for its restore and the window then take the one value.
void keepAccepted(const CheckRun& run) {
  PanelModel& panel = g().panel;
  // A field the check did not examine ("|": the restore goes back to the folders of origin) may
  // not be the operation's at all.
  const auto keep = [&](TextValue& (PanelModel::*field)(int), const QString& value) {
    if (value.isEmpty() || value == QStringLiteral("|")) return;
    TextValue& box = (panel.*field)(run.ind);
    if (box.text() != value) box.setText(value);
  };
  keep(&PanelModel::ImText0, run.backupFolder);
  keep(&PanelModel::ImText1, run.archiveName);
  keep(&PanelModel::ImText2, run.workFolder);
  keep(&PanelModel::ImText6, run.copyFolder);
  keep(&PanelModel::ImText3, run.restoreFolder);
}

}  // namespace

bool isReadOnly(const QString& path) {
  const QFileInfo info(os::resolvePath(path));
  // No owner write bit counts as the read-only attribute, also for root, who may write anyway.
  return !info.exists() || !info.isWritable() || !(info.permissions() & QFile::WriteOwner);
}

QString settingsLine(int code, const QString& subject) {
  const QString s = QLatin1Char('[') + subject + QStringLiteral("] ");
  switch (code) {
    case 1:
      return s + QStringLiteral("が指定されていません。\r");
    case 3:
      return s + QStringLiteral("に使用不可の文字  \\/:.;*?\"<>|  が使われています。\r");
    case 4:
      return s + QStringLiteral("に指定されたﾌｫﾙﾀﾞには書き込みできません。\r");
    case 5:
      return s + QStringLiteral("に指定されたﾌｧｲﾙには書き込みできません。\r");
    case 6:
      return s + QStringLiteral("作業ﾌｫﾙﾀﾞと同じﾌｫﾙﾀﾞは指定できません。\r");
    case 7:
      return s + QStringLiteral("に指定されたﾌｫﾙﾀﾞの作成に失敗しました。\r");
    case 8:
      return s + QStringLiteral("ﾌﾟﾛｸﾞﾗﾑやﾃﾞｰﾀのﾌｫﾙﾀﾞを含むﾌｫﾙﾀﾞは指定できません。\r");
    case 9:
      return QStringLiteral("ﾌｧｲﾙの数が") + QString::number(kMaxFiles) +
             QStringLiteral("件を超えています。\r");
    case 19:
      return s + QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ、ｼｽﾃﾑﾌｧｲﾙまたはﾛｸﾞﾌｧｲﾙのあるﾌｫﾙﾀﾞは指定できません。\r");
    default:
      return QStringLiteral("予期しないｴﾗｰが発生しました。\r");
  }
}

void M000Chk(QString& targets, QString& backups, QString& compactions, int& err, int /*spare*/,
             QString& msg) {
  if (g().intCancel != 0) return;
  if (g().panel.Lab12 == 0 || g().panel.Lab12 == 4) {
    setProgressText(QStringLiteral("作業設定 ﾌｧｲﾙ設定  ﾁｪｯｸ中..."));
    g().events.doEvents();
  }
  CheckRun run;
  run.msg = msg;
  run.ind = runOperation(g().panel);
  if (run.ind == -1) run.ind = 0;
  traceput(kTag + QStringLiteral("Ind=") + QString::number(run.ind));
  SettingsCheck check{run};
  try {
    folderChecks(check);
    checkFileGrid(run);
    finalSteps(run, check.code, err);
    if (err == 0) keepAccepted(run);
  } catch (const text::RuntimeError& e) {
    run.msg += e.description() + QLatin1Char('\r');
    refuse(run, err);
  }
  targets = run.files;
  backups = run.backups;
  compactions = run.compactions;
  msg = run.msg;
}

}  // namespace vqm
