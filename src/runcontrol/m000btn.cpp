#include "runcontrol/m000btn.h"

#include "common/edition.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/programs.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000dlg.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000put.h"
#include "runcontrol/m000txt.h"
#include "runcontrol/q000f.h"
#include "screens/m000log.h"

#include "text/convert.h"
#include "text/strings.h"
#include "ui/msgbox.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace vqm {
namespace {

const QString kTitle = QStringLiteral("確認");
const QString kRunning = QStringLiteral("ﾒﾝﾃﾅﾝｽ実行中");

// Elements of strIni that hold "INI" items 9 (starts until the backup) and 10 (the counter).
constexpr std::size_t kBackupMessage = 68;
constexpr std::size_t kBackupCount = 69;

// Writes one item from memory; the buttons go on whatever the store says.
void writeItem(const QString& section, int item) {
  int err = 0;
  QString msg;
  QString key = QString::number(item);
  registry(mainWindow(), section, key, kRegWrite, err, false, msg);
}

// The main window is usable again however the run ends, unless the run unloaded it.
class DisabledWhileRunning {
 public:
  explicit DisabledWhileRunning(M000F& f) : window_(&f) { f.setEnabled(false); }
  ~DisabledWhileRunning() {
    if (window_) window_->setEnabled(true);
  }
  DisabledWhileRunning(const DisabledWhileRunning&) = delete;
  DisabledWhileRunning& operator=(const DisabledWhileRunning&) = delete;

 private:
  QPointer<M000F> window_;
};

void runMaintenance(M000F& f) {
  const int answer =
      g().boxes.show(QStringLiteral("ｽｸﾘｰﾝｾｰﾊﾞｰが起動すると正常に終了できないことがあります。\r\r"
                                    "ｽｸﾘｰﾝｾｰﾊﾞｰが設定されている場合、使用しないように設定してから"
                                    "実行してください。\r\r処理を続けますか？"),
                     ui::vbYesNo, kTitle);
  if (answer != ui::vbYes) return;

  const DisabledWhileRunning disabled(f);
  const QString mode = QString::number(f.Lab12);
  logput(0, QStringLiteral("[M000F] VSEBtn_MouseUp(") + mode + QLatin1Char(')'));
  QPointer<ProgressWindow> progress = &loadProgress(f.Lab0);
  progress->setWindowTitle(kRunning);
  auto* q001f = qobject_cast<Q001F*>(progress.data());
  if (q001f != nullptr) q001f->lbl_Progress().setCaption(kRunning);

  if (siblingEdition()) {
    if (q001f != nullptr) {
      q001f->EmulateModal();
    } else {
      progress->showModal(&f);
    }
  } else if (f.Lab12 == 2) {
    // The retry of a chained step that failed or was cancelled.
    logput(0, QStringLiteral("再実行(") + mode + QStringLiteral(")：RenzokuExec開始"));
    progress->show();
    progress->RenzokuExec();
  } else {
    progress->showModal(&f);
  }
  // The run has unloaded its window; the next run loads a fresh one.
  if (progress && !progress->isVisible() && g().frmProgress.get() == progress.data()) {
    g().frmProgress.reset();
  }
}

// Settings mode: the suite's main program reads the checked operation from "Mainte.End".
void saveSettings(M000F& f) {
  if (!M000Put()) return;
  g().strMainte[51] = QString::number(f.Lab0);
  writeItem(QStringLiteral("Mainte"), 51);
  unloadM000F();
}

void run(M000F& f) {
  switch (f.Lab12) {
    case 0:
    case 2:
    case 4:
      runMaintenance(f);
      break;
    case 1:
      saveSettings(f);
      break;
    default:
      break;
  }
}

// Backup with compaction: the user decides when the main program backs up next.
void exitAfterBackup(M000F& f) {
  ProcessState& s = g();
  s.strIni[kBackupMessage] = QString::number(s.panel.ImNumber(0).value());
  writeItem(QStringLiteral("INI"), 9);
  int answer = ui::vbNo;
  if (f.Lab7 == 0) {
    s.boxes.beep();
    answer = s.boxes.show(
        QStringLiteral("バックアップは実行されていません。\r次回 ") + s.strProName +
            QStringLiteral(" を終了するときにバックアップしますか?\r\r"
                           "[いいえ]の場合[バックアップまでの起動回数]に設定された回数 ") +
            s.strProName + QStringLiteral(" を終了したときにバックアップを起動します。"),
        ui::vbYesNoCancel | ui::vbInformation, kTitle);
  }
  if (answer == ui::vbYes) {
    if (text::val(s.strIni[kBackupMessage]) == 0) {
      s.strIni[kBackupCount] = QStringLiteral("0");
      writeItem(QStringLiteral("INI"), 10);
    }
  } else if (answer == ui::vbNo) {
    s.strIni[kBackupCount] = QStringLiteral("0");
    writeItem(QStringLiteral("INI"), 10);
  } else {
    return;  // the window stays open
  }
  f.blnUnlock = false;
  unloadM000F();
}

void exitTool(M000F& f) {
  ProcessState& s = g();
  s.strMainte[12] = QString::number(s.panel.ImNumber(1).value());
  writeItem(QStringLiteral("Mainte"), 12);
  if (f.Lab0 == 4) {
    exitAfterBackup(f);
    return;
  }
  // Started by the user ("i": by the main program's backup at its end): the lock is ours to
  // release, and a user goes back to the main program.
  if (f.Lab12 == 0 || f.Lab12 == 4) {
    if (!text::trim(s.Command).startsWith(QLatin1Char('i'))) {
      startSuiteProgram(
          s.ProKubu == 19 ? QStringLiteral("TW.Halvern.exe") : QStringLiteral("Vq.exe"),
          {QStringLiteral("Mainte")});
    }
    f.blnUnlock = false;
  }
  unloadM000F();
}

// The details page (button 2) or the log page (button 3), and back to the operation page.
void switchPage(M000F& f, int index) {
  QTabWidget& pages = f.VSIT(0);
  const int page = index - 1;
  bool mainPage = false;
  if (pages.currentIndex() == 0) {
    pages.setTabVisible(page, true);
    pages.setCurrentIndex(page);
    pages.setTabVisible(0, false);
    f.VSEBtn(index).setCaption(QStringLiteral("戻る"));
    // The log is loaded the first time its page is shown (the grid's Tag names the run shown).
    if (index == 3 && g().panel.SS(99).Tag().isEmpty()) m000log(0);
    f.VSEBtn(0).setVisible(false);
  } else {
    pages.setTabVisible(0, true);
    pages.setCurrentIndex(0);
    pages.setTabVisible(page, false);
    f.VSEBtn(index).setCaption(QStringLiteral("詳細 ﾛｸﾞ").mid((index - 2) * 3, 3));
    f.VSEBtn(0).setVisible(g().panel.optindex() != 34);
    mainPage = true;
  }
  f.VSEBtn(1).setVisible(mainPage);
  f.VSEBtn(index == 2 ? 3 : 2).setVisible(mainPage);
  f.VSEBtn(4).setVisible(mainPage);
  f.Label(2).setVisible(mainPage && f.Lab0 == 4);
  f.ImNumber(0).setVisible(mainPage && f.Lab0 == 4);
  const bool generations = mainPage && (f.Lab0 != 3 || g().panel.Option(30).isChecked());
  f.Label(3).setVisible(generations);
  f.ImNumber(1).setVisible(generations);
}

// The file manager on the installation root (the program folder's parent).
void explorer() {
  const QString& app = g().strAppPath;
  QDesktopServices::openUrl(QUrl::fromLocalFile(app.left(app.lastIndexOf(QLatin1Char('/')) + 1)));
}

}  // namespace

void VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  M000F& f = loadedM000F();
  if (Button != 0 && Button != 1) return;
  switch (Index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 20:
    case 21:
    case 30:
    case 31:
    case 32:
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 1, QStringLiteral("vsebtn_mouseup"),
                    QStringLiteral("index"), QString::number(Index));
      return;
  }
  if (!releasedOnButton(Button, X, Y, f.VSEBtn(Index))) return;
  switch (Index) {
    case 0:
      run(f);
      break;
    case 1:
      exitTool(f);
      break;
    case 2:
    case 3:
      switchPage(f, Index);
      break;
    case 4:
      explorer();
      break;
    case 20:
      m000dlg(-1);
      break;
    case 21: {
      QString picked;
      qint32 column = -1;
      qint32 row = -1;
      m000txt(0, picked, column, row);
      break;
    }
    case 30:
    case 31:
      m000log(Index);
      break;
    case 32:
      M000LogRange();
      break;
    default:
      break;
  }
}

}  // namespace vqm
