#include "startup/main.h"

#include "common/edition.h"
#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/passwords.h"
#include "common/placement.h"
#include "common/programs.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fil.h"
#include "runcontrol/q000f.h"
#include "startup/commandline.h"
#include "startup/dllupdate.h"
#include "startup/owner.h"
#include "startup/startmodes.h"

#include "lha/lha.h"
#include "os/files.h"
#include "os/lock.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/process.h"
#include "os/system.h"
#include "text/convert.h"
#include "text/error.h"
#include "text/format.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace vqm {
namespace {

const QString kTitle = QStringLiteral("確認");
const QString kCrLf = QStringLiteral("\r\n");
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

// Keys of VQ.ini that the suite's other programs keep there and this tool passes over.
constexpr const char16_t* kOtherIniKeys[] = {u"バージョン", u"インストール", u"データ"};

constexpr int kLastEdition = 19;

const QString kProductName = QStringLiteral("ハルヴェン");

// The old runtime's Trim: blanks only, not tabs.
QString trimBlanks(const QString& s) {
  qsizetype first = 0;
  qsizetype last = s.size();
  while (first < last && s.at(first) == u' ') ++first;
  while (last > first && s.at(last - 1) == u' ') --last;
  return s.mid(first, last - first);
}

QString maintenanceFolder() { return maintenanceFolderOf(regApp()); }

// The start-up question: true when the user chose to end the tool.
bool startupQuestion(const QString& text) {
  g().boxes.beep();
  const int answer =
      g().boxes.show(text + QStringLiteral(" サポートに連絡してください。"), ui::vbYesNo, kTitle);
  if (answer == ui::vbYes) {
    traceclose();
    return true;
  }
  if (answer != ui::vbNo) {
    msgwarnSelect(QStringLiteral("vqmmodu"), 13, QStringLiteral("main"), QStringLiteral("act"),
                  QString::number(answer));
  }
  return false;
}

MainResult refuseDirectStart() {
  g().boxes.beep();
  g().boxes.show(QStringLiteral("このプログラムは直接起動できません。") + kProductName +
                     QStringLiteral("の[メンテナンス]から起動してください。"),
                 ui::vbOKOnly | ui::vbCritical, kTitle);
  traceclose();
  return endProcess(1);
}

// The run a chained start was for, named by the number its command line begins with.
QString operationName(QStringView afterLetter) {
  double n = -1;
  try {
    n = text::val(afterLetter);
  } catch (const text::RuntimeError&) {
    // A number beyond any range names no run.
  }
  if (n == 0) return QStringLiteral("差分更新");
  if (n == 1) return QStringLiteral("標準改訂");
  if (n == 2) return QStringLiteral("単価改訂");
  return QString();
}

// The operations of the command line: -1 resumes an unattended run, and 3, 5 and 7 stand for
// the page "その他", whose option buttons choose among 30 to 34.
bool knownOperation(int code) { return (code >= -1 && code <= 7) || (code >= 30 && code <= 34); }

// The jobs a chain is made of, each with its bit in "Renzoku"; another operation's code would
// clear the bit of another job (3 those of 1 and 2, 4 that of 0).
bool chainedOperation(int code) { return code == 0 || code == 1 || code == 2 || code == 6; }

// Refused before the window is set up for it: that set-up already changes the work folders.
MainResult refuseOperation(const QString& typed, const QString& why) {
  g().boxes.beep();
  g().boxes.show(QStringLiteral("ﾒﾝﾃﾅﾝｽ処理[") + typed + QStringLiteral("]") + why,
                 ui::vbOKOnly | ui::vbCritical, kTitle);
  traceclose();
  return endProcess(1);
}

// A chained start that finds another instance is handed to VqD.exe, which retries it later,
// and ends without a box. Nothing ran, though: whoever started it (a job) reads exit code 1
// and one line that says so, not success. Any other start, and a chained one that could not be
// handed on, is refused (1) with a box that says why.
MainResult secondInstance(const QString& untrimmed) {
  const QString running = QStringLiteral("既に起動されています。");
  if (untrimmed.startsWith(u'r')) {
    if (startSuiteProgram(QStringLiteral("VqD.exe"), {QStringLiteral("-3"), untrimmed})) {
      QTextStream(stderr) << QStringLiteral("[%1] ").arg(kTitle) << running << ' ' << untrimmed
                          << QStringLiteral(" (VqD.exe -3 に引き渡しました)") << '\n';
      return endProcess(1);
    }
    const QString name = operationName(QStringView(untrimmed).mid(1));
    g().boxes.beep();
    g().boxes.show(running + kCrLf + name + QStringLiteral("の起動に失敗しました。") + kCrLf +
                       QStringLiteral("これ以降のﾒﾝﾃﾅﾝｽを中止します。"),
                   kErrorBox, kTitle);
    return endProcess(1);
  }
  g().boxes.beep();
  g().boxes.show(running + kCrLf + untrimmed, ui::vbOKOnly | ui::vbCritical, kTitle);
  return endProcess(1);
}

// Without its lock the installation would have no guard against a second run.
MainResult lockNotMade(const os::FileLock& lock) {
  g().boxes.beep();
  g().boxes.show(QStringLiteral("ロックファイル ") + lock.fileName() +
                     QStringLiteral(" を作れないため、起動できません。 (") + lock.error() +
                     QLatin1Char(')'),
                 ui::vbOKOnly | ui::vbCritical, kTitle);
  return endProcess(1);
}

MainResult dllupdate(const QString& line) {
  ProgressWindow& window = loadProgress(0, 1);
  window.dllUpdate = [] { dllupdaterun(); };
  window.setWindowTitle(QStringLiteral("DLL再更新中"));
  window.showModal(nullptr);
  g().frmProgress.reset();
  startSuiteProgram(line == QLatin1String("dllupdate") ? QStringLiteral("VQ.EXE")
                                                       : QStringLiteral("TW.Halvern.EXE"));
  return endProcess(0);
}

// A number of VQ.ini; a value that is not one is passed over.
std::optional<double> iniNumber(const QString& value) {
  const std::optional<double> n = text::parseNumber(value);
  if (!n || std::abs(*n) > 2147483647.0) return std::nullopt;
  return n;
}

void readIniLine(const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0) return;
  const QString key = line.left(eq);
  const QString value = line.mid(eq + 1);
  ProcessState& s = g();
  if (key == QStringLiteral("プログラム")) {
    if (const auto n = iniNumber(value.section(u',', -1))) s.ProCode = text::clng(*n);
  } else if (key == QStringLiteral("レジストリ")) {
    s.strRegSuffix = value;
  } else if (key == QStringLiteral("ダウンロード")) {
    if (const auto n = iniNumber(value)) s.intDownloadOverride = text::clng(*n);
  } else if (key == QStringLiteral("マニフェスト") || key == QStringLiteral("スタート")) {
    // Read by the suite's other programs only.
  } else if (std::none_of(std::begin(kOtherIniKeys), std::end(kOtherIniKeys),
                          [&](const char16_t* k) { return key == QString::fromUtf16(k); })) {
    msgwarnSelect(QStringLiteral("vqmmodu"), 10, QStringLiteral("main"), QStringLiteral("ftx0"),
                  key);
  }
}

QString vqIniPath() { return os::resolvePath(g().strAppPath + QStringLiteral("/VQ.ini")); }

void readVqIni() {
  const QString path = os::findExisting(vqIniPath());
  if (path.isEmpty() || !fsofileexist(path)) return;
  QStringList lines;
  QString error;
  if (!os::readCp932Lines(path, &lines, &error)) throw text::RuntimeError(75, error);
  for (const QString& line : lines) readIniLine(line);
}

// The files a run takes its values from: with one that is there but refused to the runner, the
// run would go by defaults in place of its values (another user number, another settings
// suffix, no passwords) and change the data by them. A missing file keeps its defaults. A link
// there that the runner may not follow is refused too: what it leads to would be read, and the
// settings written back where its maker reads them. So is anything there that is no file.
QString refusedValueFile(const QStringList& files) {
  for (const QString& file : files) {
    QString link;
    const QString real = os::followedPath(file, &link);
    if (!link.isEmpty()) return link;
    const QString place = os::refusedPlace(file, os::Access::Read);
    if (!place.isEmpty()) return place;
    // A FIFO or a device there holds no values, and would hold the reader.
    const QFileInfo found(real);
    if (found.exists() && !found.isFile()) return file;
  }
  return QString();
}

QStringList storedValueFiles() {
  const settings::Store& store = g().settingsStore;
  return {store.systemFile(regApp()), store.userFile(regApp()), passwordsFile()};
}

// Before anything is written, so that the refused run changes nothing.
MainResult refuseValueFile(const QString& place) {
  g().boxes.beep();
  g().boxes.show(text::refusalText(place), kErrorBox, kTitle);
  return endProcess(1);
}

void setUpLogs(const QString& line) {
  ProcessState& s = g();
  s.strLogDir = maintenanceFolder() + QStringLiteral("/VQM");
  guarded([&] { os::makeFolders(s.strLogDir); });
  guarded([] { traceopen(); });
  s.strWeekDay = QString::number(s.clock->now().date().dayOfWeek() % 7 + 1);
  s.intLogFlg = 1;
  s.strDataDir = maintenanceFolder();
  guarded([] { logput(-1, QString()); });
  traceput(QStringLiteral(",[Main]　コマンド=：") + line);
  guarded([&] { logput(0, QStringLiteral("[VQM起動]") + line); });
}

// The installation's edition: the machine-wide value "ProKubu" of section "VQM" of the
// installation's application, which its set-up writes; 0 when it is missing. A value that is
// no edition draws the unexpected-value warning and counts as 0.
void readEdition() {
  const QString value =
      reggetvalue(HKEY_LOCAL_MACHINE,
                  QStringLiteral("SOFTWARE\\") + QString::fromUtf16(settings::kVendor) +
                      QLatin1Char('\\') + regApp() + QStringLiteral("\\VQM"),
                  QStringLiteral("ProKubu"), QString());
  if (value.isEmpty()) return;
  bool number = false;
  const int edition = value.toInt(&number);
  if (!number || edition < 0 || edition > kLastEdition) {
    msgwarnSelect(QStringLiteral("vqmmodu"), 14, QStringLiteral("main"), QStringLiteral("ProKubu"),
                  value);
    return;
  }
  g().ProKubu = edition;
}

// Steps that may end the start-up: true when they did.
bool openSystem() {
  ProcessState& s = g();
  const QString mdw = s.strAppPath + QStringLiteral("/VQSYS.MDW");
  // The workgroup has no counterpart: the database passwords alone protect the files.
  if (!fsofileexist(mdw) &&
      startupQuestion(QStringLiteral("システム(VQSYS.MDW) ファイルありません。"))) {
    return true;
  }
  const QString mdb = os::findExisting(s.strAppPath + QStringLiteral("/VQSYS.MDB"));
  if (!mdb.isEmpty() && fsofileexist(mdb)) {
    s.strSysDbPath[0] = mdb;
  } else if (startupQuestion(QStringLiteral("システム(VQSYS.MDB) ファイルありません。"))) {
    return true;
  }
  QString msg;
  if (s000opn(msg) != 0 && startupQuestion(QStringLiteral("システム(VQSYS.MDB) ファイル ") + msg)) {
    return true;
  }
  return false;
}

bool loadSettings() {
  ProcessState& s = g();
  int err = 0;
  QString key = QStringLiteral("70");
  QString msg;
  registry(nullptr, QStringLiteral("Mainte"), key, kRegRead, err, false, msg);
  if (err != 0 && startupQuestion(QStringLiteral("レジストリの異常です。(INI)"))) return true;
  guarded([&] { s.intLogFlg = text::cint(text::val(s.strMainte[70])); });
  guarded([] { logput(-1, QString()); });

  // Edition 19 is re-derived from the installation's "ID" only on an older Windows system; on
  // this system it stays edition 19.

  err = 0;
  key.clear();
  registry(nullptr, QStringLiteral("INI"), key, kRegRead, err, false, msg);
  if (err != 0 && startupQuestion(QStringLiteral("レジストリの異常です。(INI)"))) return true;
  guarded([] { fontsget(); });
  return false;
}

void settleEditionValues() {
  ProcessState& s = g();
  s.strPDPath = os::commonAppDataFolder() + QStringLiteral("/Morvanti/");
  s.strOEMName = oemnameget();
  s.blnTankaChange = false;
  s.strUpdTables.clear();
  traceput(QStringLiteral(",[Main]　OEMName取得：strPDPath=") + s.strPDPath);
  traceput(QStringLiteral(",[Main]　OEMName取得：strOEMName=") + s.strOEMName);
  s.strProName = kProductName;
  traceput(QStringLiteral(",[Main]　ProKubu=：") + QString::number(s.ProKubu));
}

void recordSystemColours() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  const QPalette palette = QApplication::palette();
  g().lngFocusBack = palette.color(QPalette::Base);
  g().lngFocusShadow = palette.color(QPalette::Button);
}

// The settings start ("s") and the check-only start ("c") show the window as a settings
// dialog.
void prepareSettingsMode(M000F& window) {
  window.setWindowTitle(window.windowTitle() + QStringLiteral("(詳細設定)"));
  window.VSEBtn(0).setCaption(QStringLiteral("OK"));
  window.VSEBtn(1).setCaption(QStringLiteral("ｷｬﾝｾﾙ"));
}

// The start mode of the command line's start letter, which is taken off; nothing when the
// line does not begin with one.
std::optional<int> startMode(QString& rest) {
  const QChar c = rest.at(0);
  if (c == u'-' || (c >= u'0' && c <= u'9')) return 0;
  static constexpr struct {
    char16_t letter;
    int mode;
  } kLetters[] = {{u's', 1}, {u'r', 2}, {u'c', 3}, {u'i', 4}};
  for (const auto& l : kLetters) {
    if (c != l.letter) continue;
    rest.remove(0, 1);
    return l.mode;
  }
  return std::nullopt;
}

// A command line the tool takes: its start mode, its operation and what follows the first
// blank after it (the source folder; without a blank the whole text stays).
struct StartLine {
  int mode = 0;
  int operation = 0;
  QString rest;
};

// The command line judged, or its refusal with the box shown. Judged before anything is read
// or written for the start: a refused start changes neither the settings (loading them writes
// back the defaults of missing values, loading the window clears "Mainte.End") nor the data.
std::variant<StartLine, MainResult> judgedCommandLine(const QString& line) {
  if (line.isEmpty()) return refuseDirectStart();
  StartLine start;
  start.rest = line;
  const std::optional<int> mode = startMode(start.rest);
  if (!mode) return refuseDirectStart();
  start.mode = *mode;
  const QString typed = typedOperation(start.rest);
  const std::optional<int> code = wholeNumber(typed);
  if (!code || !knownOperation(*code)) {
    return refuseOperation(typed, QStringLiteral("はありません。"));
  }
  if (start.mode == 2 && !chainedOperation(*code)) {
    return refuseOperation(typed, QStringLiteral("は連続実行できません。"));
  }
  start.operation = *code;
  const qsizetype blank = start.rest.indexOf(u' ');
  if (blank >= 0) start.rest = trimBlanks(start.rest.mid(blank + 1));
  return start;
}

// The start mode and the operation (for -1 also the resume row) onto the loaded window.
void takeStart(M000F& window, const StartLine& start) {
  window.Lab12 = start.mode;
  if (start.mode == 1 || start.mode == 3) prepareSettingsMode(window);
  window.Lab0 = start.operation;
  if (window.Lab0 == -1) guarded([&] { window.Lab10 = text::clng(text::val(start.rest)); });
}

bool maintenanceLogOpen() {
  const db::Recordset& log = g().rsSlot[slotLog];
  return log.isSet() && log.isOpen();
}

}  // namespace

void guarded(const std::function<void()>& step) {
  QString description;
  try {
    step();
    return;
  } catch (const text::RuntimeError& e) {
    description = e.description();
  } catch (const lha::Error& e) {
    description = e.message();
  } catch (const std::exception& e) {
    description = QString::fromUtf8(e.what());
  }
  g().boxes.beep();
  g().boxes.show(description, kErrorBox, kTitle);
}

int screenchk(const os::ScreenInfo& screen) {
  ProcessState& s = g();
  const QRect& work = screen.workArea;
  s.lngWorkHeight = work.height() * os::kTwipsPerPixel;
  s.lngWorkWidth = work.width() * os::kTwipsPerPixel;
  s.lngWorkTop = work.top() * os::kTwipsPerPixel;
  s.lngWorkLeft = work.left() * os::kTwipsPerPixel;
  const qint64 height = qint64{screen.screen.height()} * os::kTwipsPerPixel;
  const qint64 width = qint64{screen.screen.width()} * os::kTwipsPerPixel;
  return width == 9600 && (height == 7200 || height == 6000) ? -1 : 0;
}

int screenchk() { return screenchk(os::screenInfo()); }

QString oemnameget() { return editionName(g().ProKubu) + g().strRegSuffix; }

MainResult Main(const QString& commandLine) {
  ProcessState& s = g();
  s.Command = commandLine;
  // Every window and box of the tool shows its icon, the progress windows included.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app->setWindowIcon(windowIcon());
  }
  if (screenchk() == -1 && startupQuestion(QStringLiteral("この画面サイズでは起動できません。"))) {
    return endProcess(1);
  }
  // The program folder may have been pointed elsewhere (tests).
  if (s.strAppPath.isEmpty()) s.strAppPath = os::programFolder();
  // One run at a time on an installation, whoever starts it and from whichever session: the
  // lock lives in the program folder, of which an installation has exactly one and which every
  // user who runs its maintenance writes (the maintenance log and the work folders are there).
  s.instanceLock = std::make_unique<os::FileLock>(s.strAppPath + QStringLiteral("/VQM.lock"));
  if (!s.instanceLock->tryLock()) {
    const std::unique_ptr<os::FileLock> lock = std::move(s.instanceLock);
    if (!lock->error().isEmpty()) return lockNotMade(*lock);
    return secondInstance(commandLine);
  }

  const QString line = trimBlanks(commandLine);
  if (line == QLatin1String("dllupdate") || line == QLatin1String("dllupdate_tw")) {
    return dllupdate(line);
  }

  if (const QString place = refusedValueFile({vqIniPath()}); !place.isEmpty()) {
    return refuseValueFile(place);
  }
  guarded(readVqIni);
  if (const QString place = refusedValueFile(storedValueFiles()); !place.isEmpty()) {
    return refuseValueFile(place);
  }
  guarded(readEdition);
  setUpLogs(line);
  const auto judged = judgedCommandLine(line);
  if (const auto* refused = std::get_if<MainResult>(&judged)) return *refused;
  const StartLine& start = std::get<StartLine>(judged);
  s.blnTaskSchedule = GetSetting(regApp(), QStringLiteral("mainte"),
                                 QStringLiteral("mainte.Taskschedule")) == QLatin1String("1");
  if (openSystem() || loadSettings()) return endProcess(1);
  settleEditionValues();

  std::optional<ui::BusyCursor> hourglass;
  hourglass.emplace();
  recordSystemColours();

  M000F& window = loadM000F();
  window.blnUnlock = true;
  takeStart(window, start);
  const QString& rest = start.rest;

  if (s.intLogFlg != 0) {
    guarded([&] { logput(0, QStringLiteral("Main:ﾒﾝﾃﾅﾝｽ元ﾊﾟｽの取得:") + rest); });
  }
  s.strMentePath = rest;
  if (s.intLogFlg != 0) guarded([] { logput(0, QStringLiteral("Main:M000Fil実行")); });
  guarded([&] { M000Fil(rest); });
  // Every run and the log page record into the maintenance log: without it the set-up stopped
  // short, and the start ends once the box has named the file.
  if (!maintenanceLogOpen()) return endProcess(1);
  traceput(QStringLiteral(",[Main]　処理=：") + QString::number(window.Lab12));
  return startmode(hourglass);
}

int exitCodeOnceTheWindowGoes(const MainResult& result) {
  M000F* window = result.endProcess ? nullptr : mainWindow();
  if (window == nullptr) return result.exitCode;
  QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                   &QCoreApplication::quit);
  // The exit code of a run that ended before the window was left to the user stands.
  const int loop = QCoreApplication::exec();
  return loop != 0 ? loop : result.exitCode;
}

}  // namespace vqm
