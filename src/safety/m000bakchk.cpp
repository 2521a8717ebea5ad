#include "safety/m000bakchk.h"

#include "safety/dbprobe.h"

#include "common/diskfull.h"
#include "common/panel.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "db/dberror.h"
#include "lha/lha.h"
#include "os/paths.h"
#include "text/error.h"

#include <QFileInfo>

namespace vqm {

namespace {

// The live system slot 1 and log slot 19 are never used: the letters are tried on a handle of
// our own (dbprobe.h), in the order of these slots.
const std::vector<int> kTestSlots = {1, 10, 11, 12, 13, 14, 19, 20};
const QString kCrLf = QStringLiteral("\r\n");
const QString kConfirm = QStringLiteral("確認");

void caption(const QString& panel, const QString& line) {
  if (Progress* p = progress()) p->setProgressText(panel, line);
  g().events.doEvents();
}

int ask(const QString& text, int icon, const QString& title) {
  return g().boxes.show(text, ui::vbYesNo | icon, title);
}

// The failure lines of a damaged file; "" when the file passed.
QString failureLines(const QString& path, const ProbeResult& r) {
  if (r.openErr == 0 && r.closeErr == 0) return QString();
  const bool open = r.openErr != 0;
  return kCrLf + kCrLf + QStringLiteral("ﾌｧｲﾙ[") + path + QLatin1Char(']') +
         (open ? QStringLiteral("のｵｰﾌﾟﾝに失敗しました。")
               : QStringLiteral("のｸﾛｰｽﾞに失敗しました。")) +
         kCrLf + QStringLiteral("    ") + (open ? r.openText : r.closeText);
}

ProbeResult testFile(const QString& path) { return probeDatabase(path, kTestSlots, true, true); }

// The work of one repair: where the damaged originals go, and what could not be made whole.
struct Repair {
  QString archive;  // the quarantine archive; "" when the user declined it
  bool archivePlaced = false;
  QString notRepaired;  // path + CR LF per file, with what was lost
};

// Adds the original to the quarantine archive before anything replaces it. The first file of
// a repair goes into a new archive that replaces the old one only once it is whole.
bool quarantine(Repair& r, const QString& path) {
  try {
    if (r.archivePlaced) {
      lha::addFile(r.archive, path);
      return true;
    }
    lha::ArchiveWriter fresh(r.archive);
    fresh.add(path, QFileInfo(path).fileName());
    fresh.commit();
    r.archivePlaced = true;
    return true;
  } catch (const lha::Error&) {
    return false;
  }
}

QString lossText(const db::SalvageReport& report) {
  QStringList lost;
  for (const db::SalvagedTable& t : report.tables) {
    if (!t.complete) lost << QStringLiteral("ﾃｰﾌﾞﾙ[") + t.name + QStringLiteral("]の一部のﾚｺｰﾄﾞ");
  }
  for (const QString& t : report.lostTables)
    lost << QStringLiteral("ﾃｰﾌﾞﾙ[") + t + QLatin1Char(']');
  for (const QString& i : report.lostIndexes) {
    lost << QStringLiteral("ｲﾝﾃﾞｯｸｽ[") + i + QLatin1Char(']');
  }
  return lost.join(QStringLiteral("、"));
}

// Salvages the file into a new one that replaces it only when nothing was lost. "" when the
// file was made whole, else what went wrong.
QString salvage(const QString& path) {
  if (!g().workspace) return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽが使えません。");
  releaseSlotsOf(path);
  QString last;
  for (const int slot : kTestSlots) {
    try {
      const db::SalvageReport report = g().workspace->salvageInPlace(path, dpwd(pwdLetter(slot)));
      const QString lost = lossText(report);
      return lost.isEmpty() ? QString() : QStringLiteral("失われたもの: ") + lost;
    } catch (const text::RuntimeError& e) {
      last = e.description();
      if (e.number() != db::kErrWrongPassword) break;
    }
  }
  return last;
}

// Repairs one damaged file; "" when it is whole again, else why not.
QString repairOne(Repair& r, const QString& path) {
  if (!r.archive.isEmpty() && !quarantine(r, path)) {
    g().boxes.beep();
    // The place that kept the archive from being written is named, where one did.
    QString refused = refusedWriteText(QFileInfo(r.archive).absolutePath());
    if (!refused.isEmpty()) refused += kCrLf;
    const int answer =
        ask(QStringLiteral("ﾌｧｲﾙ[") + path + QStringLiteral("]の待避に失敗しました。") + kCrLf +
                refused + QStringLiteral("このﾌｧｲﾙを修復しますか？"),
            ui::vbCritical, kConfirm);
    if (answer != ui::vbYes) return QStringLiteral("待避に失敗しました。");
  }
  const QString why = salvage(path);
  if (!why.isEmpty()) return why;
  const ProbeResult again = testFile(path);
  if (again.openErr == 0 && again.closeErr == 0) return QString();
  const QString text = again.openErr != 0 ? again.openText : again.closeText;
  return text.isEmpty() ? QStringLiteral("修復後のﾃｽﾄに失敗しました。") : text;
}

void runRepair(Repair& r, const QStringList& damaged) {
  const QString text = QStringLiteral("ﾌｧｲﾙ 修復中...");
  for (const QString& path : damaged) {
    if (g().intCancel != 0) return;
    caption(text + QLatin1Char('\r') + path, text);
    const QString why = repairOne(r, path);
    if (why.isEmpty()) continue;
    r.notRepaired += path + kCrLf + QStringLiteral("    ") + why + kCrLf;
  }
}

QString quarantineArchive(int ind) {
  QString folder = g().panel.ImText0(ind).text().trimmed();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("VQBrake.lzh");
}

void tellStop(const QString& msg) {
  ProcessState& s = g();
  s.boxes.beep();
  s.boxes.show(msg + kCrLf + kCrLf + QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙがある場合ﾘｽﾄｱをお勧めします。") +
                   kCrLf +
                   QStringLiteral("起動ﾒﾆｭｰの[ﾒﾝﾃﾅﾝｽ]を実行し[その他の処理を実行する]を選択して["
                                  "ﾘｽﾄｱ]を実行してください。"),
               ui::vbExclamation, kConfirm);
  s.boxes.beep();
  s.boxes.show(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟを中止します。"), ui::vbInformation, kConfirm);
}

}  // namespace

void M000BakChk(const QString& list, int& err, int /*spare*/, QString& msg) {
  ProcessState& s = g();
  err = 0;
  if (s.intCancel != 0) return;
  const QString checking = QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ ﾁｪｯｸ中...");
  setProgressText(QStringLiteral("ﾌｧｲﾙ ﾁｪｯｸ中..."));
  s.events.doEvents();
  const int ind = runOperation(s.panel);
  QStringList damaged;
  QString failures;
  for (const QString& path : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    if (s.intCancel != 0) break;
    caption(checking + QLatin1Char('\r') + path, checking);
    const QString lines = failureLines(path, testFile(path));
    if (lines.isEmpty()) continue;
    failures += lines;
    damaged << path;
  }
  msg = failures;
  if (damaged.isEmpty()) return;
  s.boxes.beep();
  s.boxes.show(failures.mid(4), ui::vbCritical, QStringLiteral("ﾌｧｲﾙｴﾗｰ"));
  if (ask(QStringLiteral("修復を実行しますか？"), ui::vbQuestion, kConfirm) != ui::vbYes) {
    err = 1;
    msg = damaged.join(kCrLf) + kCrLf + kCrLf +
          QStringLiteral("これらのﾌｧｲﾙは破損している可能性があります。");
  } else {
    Repair r;
    s.boxes.beep();
    const QString archive = quarantineArchive(ind);
    if (ask(QStringLiteral("破損ﾌｧｲﾙを待避しますか？") + kCrLf + kCrLf +
                QStringLiteral("破損ﾌｧｲﾙは[") + archive +
                QStringLiteral("]へ圧縮して保存されます。"),
            ui::vbQuestion, kConfirm) == ui::vbYes) {
      r.archive = archive;
    }
    runRepair(r, damaged);
    if (r.notRepaired.isEmpty()) {
      s.intMainteErr = 0;
      return;
    }
    err = 1;
    msg = r.notRepaired + kCrLf + QStringLiteral("これらのﾌｧｲﾙは修復できませんでした。");
  }
  tellStop(msg);
}

}  // namespace vqm
