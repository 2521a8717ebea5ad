#include "syssettings/m002.h"

#include "syssettings/phasetime.h"
#include "syssettings/s000dat.h"
#include "syssettings/settingrows.h"

#include "common/logs.h"
#include "common/panel.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/sschk.h"
#include "common/state.h"

#include "db/db.h"
#include "os/paths.h"

#include <QFileInfo>

#include <array>

namespace vqm {
namespace {

constexpr qint16 kTankaKind = 2;
constexpr int kDeleted = 1;
constexpr int kNoSettings = -1;
constexpr int kMissingFile = -2;
constexpr int kUnknownFile = -3;
constexpr int kOpenFile = -11;
constexpr int kOpenData = -12;
constexpr int kCloseData = -13;
constexpr int kCloseFile = -14;
constexpr int kDeleteRow = -15;

const QString kTag = QStringLiteral(",[m002Get]");
const QString kData = QStringLiteral("Data");
const QString kChecking = QStringLiteral("システム設定確認中...");

// One issuer's base prices of fiscal 2014 came again under new file names; the data sets of
// the old files give way to those of the new ones. Base names in lower case.
struct Replacement {
  int bit;
  QString replacement;
  QString replaced;
};

const std::array<Replacement, 3>& replacements() {
  static const std::array<Replacement, 3> pairs{{
      {1, QStringLiteral("2014年度基礎単価_201406_土木部_5820ヴァルネ県土木部"),
       QStringLiteral("2014年度基礎単価_201406_土木部_58ヴァルネ県")},
      {2, QStringLiteral("2014年度基礎単価_201407_土木部_5820ヴァルネ県土木部"),
       QStringLiteral("2014年度基礎単価_201407_土木部_58ヴァルネ県")},
      {4, QStringLiteral("2014年度基礎単価_201408_土木部_5820ヴァルネ県土木部"),
       QStringLiteral("2014年度基礎単価_201408_土木部_58ヴァルネ県")},
  }};
  return pairs;
}

// The file name up to its first ".".
QString baseName(const QString& path) {
  QString folder;
  QString file;
  M000SplitPath(path, folder, file);
  return file.section(QLatin1Char('.'), 0, 0);
}

QString action(int code) {
  switch (code) {
    case kDeleted:
      return QStringLiteral("ｼｽﾃﾑ設定から削除");
    case kNoSettings:
      return QStringLiteral("ｼｽﾃﾑ設定");
    case kMissingFile:
    case kUnknownFile:
      return QStringLiteral("ｴﾗｰ発生");
    case kOpenFile:
    case kOpenData:
      return QStringLiteral("ｵｰﾌﾟﾝ");
    case kCloseData:
    case kCloseFile:
      return QStringLiteral("ｸﾛｰｽﾞ");
    default:
      return QStringLiteral("削除");
  }
}

// Every deletion and failure of the loading is one record; a failure also marks the run.
void report(int code, const QString& subject1, const QString& subject2, const QString& message) {
  M000LogAdd(kTankaKind, subject1, subject2, QString(), action(code), message,
             code == kDeleted ? 0 : 1);
  if (code < 0) g().intMainteErr = code;
}

// A database step that failed, with the error text of that step alone.
void failed(int code, const QString& subject1, const QString& subject2, const QString& error) {
  report(code, subject1, subject2, QString::number(code) + QLatin1Char('=') + error);
}

// A runtime error is recorded and the loading goes on with what follows.
template <typename Step>
void guarded(Step&& step) {
  try {
    step();
  } catch (const text::RuntimeError& e) {
    M000LogAdd(kTankaKind, QString(), QString(), QString(), QStringLiteral("ｴﾗｰ発生"),
               QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                   e.description(),
               1);
    g().intMainteErr = e.number();
  }
}

void yield() { g().events.doEvents(); }

void showProgress(const QString& panel, const QString& line) {
  if (Progress* p = progress()) p->setProgressText(panel, line);
  yield();
}

void setButtons(M002Screen& screen) {
  const auto set = [&](int button, int picture, const QString& caption) {
    screen.buttonPicture.at(button) = picture;
    screen.buttonCaption.at(button) = caption;
  };
  set(2, 11, QStringLiteral("1つ解除"));
  set(3, 12, QStringLiteral("1つ設定"));
  set(5, 14, QStringLiteral("全て設定"));
}

void emptyGrids(M002Screen& screen) {
  for (ui::Sheet& sheet : screen.grids.SS0) sheet.setMaxRows(0);
  for (ui::Sheet& sheet : screen.grids.SS) sheet.setMaxRows(0);
  for (std::vector<bool>& flags : screen.locked) flags.clear();
}

// The revision's file rows: every row of SS(2) but its empty entry row.
int fileRows() { return std::max(0, g().panel.SS(2).MaxRows() - 1); }

int replacementBits() {
  const ui::Sheet& files = g().panel.SS(2);
  int bits = 0;
  for (int row = 1; row <= fileRows(); ++row) {
    const QString name = baseName(files.GetText(1, row)).toLower();
    for (const Replacement& r : replacements()) {
      if (name == r.replacement) {
        bits |= r.bit;
        break;
      }
    }
    yield();
  }
  return bits;
}

// The replaced file of one of the bits, by its lower-case base name.
bool replacedBy(const QString& name, int bits) {
  for (const Replacement& r : replacements()) {
    if ((bits & r.bit) != 0 && name == r.replaced) return true;
  }
  return false;
}

bool isReplacedFile(const QString& name) { return replacedBy(name, 1 | 2 | 4); }

void reportNoSettings() {
  report(kNoSettings, g().strSysDbPath[0], QStringLiteral("S000"),
         QStringLiteral("ﾃﾞｰﾀがありません"));
}

void deleteSetting(const QString& name, const QString& tableId) {
  traceput(kTag + QStringLiteral("システム設定から削除→") + name + QStringLiteral("［") + tableId +
           QLatin1Char(']'));
  int err = 0;
  QString msg;
  rsdelete(slotSys, err, false, msg);
  if (err != 0) {
    failed(kDeleteRow, name, tableId, msg);
  } else {
    report(kDeleted, name, tableId, QString());
  }
}

// The base-price settings of replaced files go, whether or not the window is confirmed later.
void removeReplaced(int bits) {
  db::Recordset& rs = g().rsSlot[slotSys];
  rs.setIndex(QStringLiteral("Key00"));
  if (rsmovefirst(slotSys) != 0) {
    reportNoSettings();
    return;
  }
  for (; !rs.eof(); rs.moveNext()) {
    if (rs.value(QStringLiteral("A000")).toString().startsWith(QLatin1String("X110"))) {
      const QString name = baseName(snull(slotSys, QStringLiteral("A011")).toString());
      if (replacedBy(name.toLower(), bits)) {
        deleteSetting(name, snull(slotSys, QStringLiteral("A012")).toString());
      }
    }
    yield();
  }
}

// A setting whose name could not be read is shown with the reason, so that the user sees it
// and the row is never taken for an empty one.
QString shownName(const StoredSetting& row) {
  if (!row.problem.isEmpty()) {
    const QString id =
        row.tableId.isEmpty() ? QString() : QStringLiteral("［") + row.tableId + QLatin1Char(']');
    return QStringLiteral("※") + row.problem + id;
  }
  return row.name.isEmpty() ? row.tableId : row.name;
}

void traceLockFile(const QString& path) {
  if (g().intTraceNo <= 0 || path.size() < 4) return;
  const QString lock = path.left(path.size() - 4) + QStringLiteral(".ldb");
  if (os::exists(lock)) traceput(QStringLiteral(",　　ロックファイルあり：") + lock);
}

void showSetting(M002Screen& screen, int tab, const StoredSetting& row) {
  const QString file = os::exists(row.path) ? QFileInfo(row.path).fileName() : QString();
  showProgress(
      kChecking + QStringLiteral("\n\n") + file + QLatin1Char('[') + row.tableId + QLatin1Char(']'),
      kChecking);
  traceput(kTag + QStringLiteral("ｼｽﾃﾑ設定の内容表示(下段)→") + row.path + QLatin1Char('[') +
           row.tableId + QLatin1Char(']'));
  traceLockFile(row.path);
  if (row.error != 0) {
    traceput(kTag + QStringLiteral("Err→(") + QString::number(row.error) + QLatin1Char(')') +
             row.problem);
    const bool noData = row.error == db::kErrTableNotFound;
    failed(noData ? kOpenData : kOpenFile, row.path, noData ? kData : QString(), row.problem);
  }
  ui::Sheet& settings = screen.grids.SS0.at(tab);
  const int at = settings.MaxRows() + 1;
  settings.setMaxRows(at);
  settings.SetText(2, at, shownName(row));
  settings.SetText(3, at, row.tableId);
  settings.SetText(4, at, row.path);
  setLocked(screen, tab, at, true);
}

// Manual mode: the stored settings, locked, in key order, base prices in tab 0 and rental
// prices in tab 1. Every stored setting is shown, also one whose file cannot be read.
void loadSettings(M002Screen& screen) {
  if (rsmovefirst(slotSys) != 0) {
    reportNoSettings();
  } else {
    for (const int tab : {kBaseTab, kRentalTab}) {
      for (const StoredSetting& row : storedSettings(tab)) {
        guarded([&] { showSetting(screen, tab, row); });
        yield();
      }
    }
  }
  showProgress(QStringLiteral("システム設定..."), QStringLiteral("システム設定..."));
}

void closeFile(const QString& path) {
  int err = 0;
  QString msg;
  dbclose(slotStd, err, false, msg);
  if (err != 0) failed(kCloseFile, path, QString(), msg);
}

void closeDataAndFile(const QString& path) {
  int err = 0;
  QString msg;
  rsclose(slotStd, err, false, msg);
  if (err != 0) failed(kCloseData, path, kData, msg);
  closeFile(path);
}

// 20 when the directory holds base-price data sets, 30 when it holds rental-price ones
// (also when it holds both), else 0.
int directoryKind(db::Recordset& rs) {
  int kind = 0;
  rs.seek(QStringLiteral(">="), {QStringLiteral("基礎_")});
  if (!rs.noMatch() && isDataSetKey(rs.value(QStringLiteral("A000")).toString(), kBaseTab)) {
    kind = kBaseFileKind;
  }
  rs.seek(QStringLiteral(">="), {QStringLiteral("損料_")});
  if (!rs.noMatch() && isDataSetKey(rs.value(QStringLiteral("A000")).toString(), kRentalTab)) {
    kind = kRentalFileKind;
  }
  return kind;
}

int yearlyFileKind(const QString& path) {
  int err = 0;
  QString msg;
  dbopen(path, slotStd, true, err, false, msg);
  if (err != 0) {
    failed(kOpenFile, path, QString(), msg);
    return 0;
  }
  msg.clear();
  rsopen(kData, slotStd, slotStd, err, false, msg);
  if (err != 0) {
    failed(kOpenData, path, kData, msg);
    closeFile(path);
    return 0;
  }
  int kind = 0;
  try {
    kind = directoryKind(g().rsSlot[slotStd]);
  } catch (...) {
    closeDataAndFile(path);
    throw;
  }
  closeDataAndFile(path);
  return kind;
}

// The installed yearly file of a revision row: column 4 when it names one, else the file of
// column 1 in the copy-to folder, an archive by the name of its database.
QString installedPath(const ui::Sheet& files, int row) {
  const QString named = files.GetText(4, row);
  if (!named.isEmpty()) return named;
  QString folder;
  QString file;
  M000SplitPath(files.GetText(1, row), folder, file);
  if (file.right(4).compare(QLatin1String(".lzh"), Qt::CaseInsensitive) == 0) {
    file = file.left(file.size() - 3) + QStringLiteral("mdb");
  }
  QString copyTo = copyToFolder(2);
  if (!copyTo.endsWith(QLatin1Char('/'))) copyTo += QLatin1Char('/');
  return copyTo + file;
}

void candidatesOfRow(M002Screen& screen, int row, int rows, int bits) {
  const ui::Sheet& files = g().panel.SS(2);
  const QString name = baseName(files.GetText(1, row));
  const QString caption = QStringLiteral("システム設定対象... (") + QString::number(row) +
                          QLatin1Char('/') + QString::number(rows) + QStringLiteral(")\r") + name;
  showProgress(caption, caption);
  // A replaced file offers nothing once any replacement came.
  if (bits != 0 && isReplacedFile(name.toLower())) return;
  const int fileKind = m000sschk(false, row, QString());
  if (fileKind == kNoSuchFile) {
    report(kMissingFile, files.GetText(1, row), QString(),
           QStringLiteral("指定されたﾌｧｲﾙが存在しません。"));
    return;
  }
  if (fileKind == kNoUnitPriceFile) {
    report(kUnknownFile, files.GetText(1, row), QString(),
           QStringLiteral("指定されたﾌｧｲﾙが正常にﾒﾝﾃﾅﾝｽされませんでした。"));
    return;
  }
  if (fileKind != kYearlyBasePrices && fileKind != kYearlyRentalPrices) return;
  QString path = installedPath(files, row);
  const int kind = yearlyFileKind(path);
  if (kind == 0) return;
  QString setName;
  QString setKey;
  s000dat(screen.grids, kind, g().blnSysAuto, path, setName, setKey);
}

void listCandidates(M002Screen& screen, int bits) {
  const int rows = fileRows();
  for (int row = 1; row <= rows; ++row) {
    guarded([&] { candidatesOfRow(screen, row, rows, bits); });
    yield();
  }
}

QString took(const QDateTime& start) {
  return QLatin1Char('(') + phaseSeconds(start) + QStringLiteral("秒)");
}

}  // namespace

void m002Get(M002Screen& screen) {
  guarded([&] { setButtons(screen); });
  guarded([&] { emptyGrids(screen); });
  traceput(kTag + QStringLiteral("システム設定数:") +
           QString::number(g().panel.SS(2).DataRowCnt()));

  QDateTime start = phaseStart();
  int bits = 0;
  guarded([&] { bits = replacementBits(); });
  traceput(kTag + QStringLiteral("システム設定から削除対象のものチェック") + took(start));
  if (bits != 0) {
    start = phaseStart();
    traceput(kTag + QStringLiteral("システム設定から削除"));
    guarded([&] { removeReplaced(bits); });
    traceput(kTag + QStringLiteral("システム設定から削除完了") + took(start));
  }

  start = phaseStart();
  traceput(kTag + QStringLiteral("ｼｽﾃﾑ表示(下段)"));
  if (!g().blnSysAuto) {
    guarded([&] { loadSettings(screen); });
    traceput(kTag + QStringLiteral("ｼｽﾃﾑ表示(下段)完了") + took(start));
  }

  // The settings grids are complete here: the reader leaves out what they already hold.
  start = phaseStart();
  traceput(kTag + QStringLiteral("ｼｽﾃﾑ対象新データ表示(上段)"));
  listCandidates(screen, bits);
  traceput(kTag + QStringLiteral("ｼｽﾃﾑ対象新データ表示(上段)完了") + took(start));
}

}  // namespace vqm
