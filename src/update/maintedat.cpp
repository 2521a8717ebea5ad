#include "update/maintedat.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "db/db.h"
#include "os/paths.h"
#include "text/strings.h"

#include <QFileInfo>

namespace vqm {
namespace {

const QString kTag = QStringLiteral(",[MainteDat]　");
const QString kUnexpected = QStringLiteral("vqmsabn");
const QString kRoutine = QStringLiteral("maintedat");
constexpr QChar kCr = u'\r';

// The classes compared with the supported version instead of an installed file.
bool userDataSet(int cls) { return cls == 12 || cls == 22; }
bool plainClass(int cls) { return cls >= 1 && cls <= 5; }

struct Check {
  Check(int kind, const QString& incoming, const QString& stdFile, const QString& userFile,
        const QString& workFolder, QString& copyPath, int& state, qint32& err, QString& message)
      : kind(kind),
        incoming(incoming),
        stdFile(stdFile),
        userFile(userFile),
        workFolder(workFolder),
        copyPath(copyPath),
        state(state),
        err(err),
        message(message) {}

  // Copies: the caller may pass one text as the incoming path and as the copy path.
  int kind;
  QString incoming;
  QString stdFile;
  QString userFile;
  QString workFolder;
  QString& copyPath;
  int& state;
  qint32& err;
  QString& message;

  QString label;
  int cls = 0;
  qint16 incomingVersion = 0;
  QString counterpart;
  qint16 installedVersion = 0;
  int comparison = 0;          // classes 12 and 22: -1 older, 0 equal, 1 newer than supported
  bool installedSide = false;  // a failure now concerns the installed file
};

QString labelOf(int kind) {
  switch (kind % 100) {
    case 0:
      return QStringLiteral("差分");
    case 1:
    case 2:
      return QStringLiteral("追加");
    case 6:
      return QStringLiteral("地区");
    default:
      msgwarnSelect(kUnexpected, 37, kRoutine, QStringLiteral("ind mod 100"),
                    QString::number(kind % 100));
      return QString();
  }
}

// The class of the file by the first password that opens it into slot 0; 0 after a failure,
// whose number and reason are left in err and message.
int openIncoming(Check& c) {
  static constexpr QStringView kLetters = u"BCDEA";
  for (qsizetype i = 0; i < kLetters.size(); ++i) {
    try {
      openByLetter(slotScratch, c.incoming, kLetters.mid(i, 1).toString());
      return static_cast<int>(i) + 1;
    } catch (const text::RuntimeError& e) {
      // Only a wrong password lets the next letter try; anything else is the file's fault.
      if (e.number() == db::kErrWrongPassword && i + 1 < kLetters.size()) continue;
      c.err = e.number();
      c.message = e.description();
      return 0;
    }
  }
  return 0;
}

// Seeks key with op in the data table of slot 0: the row's A000 when a row is found and it
// begins with prefix.
bool seekRow(const QString& op, const QString& key, const QString& prefix, QString& found) {
  db::Recordset& rs = g().rsSlot[slotScratch];
  rs.seek(op, {key});
  if (rs.noMatch()) return false;
  const QString a000 = snull(slotScratch, QStringLiteral("A000")).toString();
  if (!a000.startsWith(prefix)) return false;
  found = a000;
  return true;
}

// The key of the incoming file's first identifying row ("" when none); raises the class of a
// base-price or rental-price data set.
QString identify(int& cls) {
  QString key;
  if (seekRow(QStringLiteral("="), QStringLiteral("基本_ﾕｰｻﾞｰ"), QString(), key)) return key;
  const QString exported = QStringLiteral("書出_");
  if (seekRow(QStringLiteral(">"), exported, exported, key)) return key;
  const QString base = QStringLiteral("基礎_");
  if (seekRow(QStringLiteral(">"), base, base, key)) {
    cls += 10;
    return key;
  }
  const QString rental = QStringLiteral("損料_");
  if (seekRow(QStringLiteral(">"), rental, rental, key)) {
    cls += 20;
    return key;
  }
  seekRow(QStringLiteral("="), QStringLiteral("設計書"), QString(), key);
  return key;
}

// The file's Lock table must open too: a file without one is no data file of the suite.
void touchLockAndRelease() {
  g().rsSlot[slotScratch].close();
  openTable(slotScratch, QStringLiteral("Lock"));
  releaseSlot(slotScratch);
}

qint16 versionOfRow() {
  return static_cast<qint16>(snull(slotScratch, QStringLiteral("I000")).toInt());
}

// The class, identifying row and version of the incoming file; a failure is left in err.
void readIncoming(Check& c) {
  c.cls = openIncoming(c);
  if (c.cls == 0) return;
  openTable(slotScratch, QStringLiteral("data"));
  const QString key = identify(c.cls);
  traceput(kTag + QStringLiteral("　A000 = ") + key);
  if (key.isEmpty()) {
    c.err = -1;
    c.message = c.label + QStringLiteral("データではありません。");
  } else {
    c.incomingVersion = versionOfRow();
    traceput(kTag + QStringLiteral("　I000 = ") + QString::number(c.incomingVersion));
  }
  touchLockAndRelease();
}

struct Counterpart {
  QString path;
  QString letter;
  QString marker;
  QString table;  // the registered table that names the file ("" for the grid's files)
};

QString fileOfTable(const QString& table) {
  QString stdFile;
  QString stdTable;
  QString userFile;
  QString userTable;
  m000filmntsys(table, stdFile, stdTable, userFile, userTable);
  return stdFile;
}

Counterpart registeredCounterpart(const QString& table, const QString& letter,
                                  const QString& marker) {
  return {fileOfTable(table), letter, marker, table};
}

Counterpart counterpartOf(const Check& c) {
  switch (c.cls) {
    case 1:
      return {c.stdFile, QStringLiteral("B"), QStringLiteral("基本_標準"), QString()};
    case 2:
      return {c.userFile, QStringLiteral("C"), QStringLiteral("基本_ﾕｰｻﾞｰ"), QString()};
    case 3:
      return registeredCounterpart(QStringLiteral("T330"), QStringLiteral("D"),
                                   QStringLiteral("学習"));
    case 4:
      return registeredCounterpart(QStringLiteral("T400"), QStringLiteral("E"),
                                   QStringLiteral("その他"));
    default:
      return registeredCounterpart(QStringLiteral("T000"), QStringLiteral("A"),
                                   QStringLiteral("設計書"));
  }
}

// Classes 1 to 5: the installed version from the counterpart's marker row. A
// counterpart that cannot be opened or read raises, so that no version 0 is ever compared.
bool readInstalled(Check& c) {
  const Counterpart other = counterpartOf(c);
  if (other.path.isEmpty() && !other.table.isEmpty()) {
    // No file to name: the record says which table has none.
    c.err = db::kErrFileNotFound;
    c.message = QStringLiteral("対象：ﾃｰﾌﾞﾙ[") + other.table +
                QStringLiteral("] のﾃﾞｰﾀﾌｧｲﾙが登録されていません。");
    return false;
  }
  c.counterpart = other.path;
  c.installedSide = true;
  openByLetter(slotScratch, other.path, other.letter);
  openTable(slotScratch, QStringLiteral("data"));
  traceput(kTag + QStringLiteral("　比較対象：") + other.path);
  db::Recordset& rs = g().rsSlot[slotScratch];
  rs.seek(QStringLiteral("="), {other.marker});
  if (rs.noMatch()) {
    c.err = -1;
    c.message = QStringLiteral("対象データの種類が違います。");
  } else {
    c.installedVersion = versionOfRow();
    traceput(kTag + QStringLiteral("　I000 = ") + QString::number(c.installedVersion));
  }
  touchLockAndRelease();
  c.installedSide = false;
  return c.err == 0;
}

bool compareInstalled(Check& c) {
  if (userDataSet(c.cls)) {
    qint16 expected = 0;
    c.comparison = databaseversion(QStringLiteral("DATC??????"), c.incomingVersion, expected);
    return true;
  }
  if (plainClass(c.cls)) return readInstalled(c);
  msgwarnSelect(kUnexpected, 38, kRoutine, QStringLiteral("datshu"), QString::number(c.cls));
  return true;
}

bool sameFile(const QString& a, const QString& b) {
  const QString fa = os::findExisting(a);
  return !fa.isEmpty() &&
         QFileInfo(fa).canonicalFilePath() == QFileInfo(os::findExisting(b)).canonicalFilePath();
}

// The copy that the version-up program converts. The copy is always made afresh,
// so that a copy an earlier run left is never converted in this file's place. False after
// a failure (err -7).
bool copyForVersionUp(Check& c) {
  QString folder = text::trim(c.workFolder);
  if (folder.isEmpty()) {
    // An empty work folder would put the copy wherever the process happens to stand.
    g().boxes.beep();
    c.err = -7;
    c.message = QStringLiteral("作業フォルダが指定されていません。");
    return false;
  }
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QString folderPart;
  QString name;
  M000SplitPath(c.incoming, folderPart, name);
  const QString copy = folder + name;
  if (c.kind != 100 && c.kind != 106) {
    // The copy routine has said why in its own box when it fails.
    if (!sameFile(c.incoming, copy) && !writeWorkFiles({copy}, [&] {
          return hvFileSystemObject(QStringLiteral("CopyFile"), c.incoming, copy) == 0;
        })) {
      c.err = -7;
      return false;
    }
    traceput(kTag + QStringLiteral("　コピー先： = ") + copy);
    if (!clearReadOnly(copy)) {
      g().boxes.beep();
      c.err = -7;
      return false;
    }
  }
  c.copyPath = copy;
  return true;
}

void refuseNewer(Check& c) {
  const QString version = QStringLiteral("]   ﾊﾞｰｼﾞｮﾝ：");
  c.message = QStringLiteral("現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
  if (userDataSet(c.cls)) {
    c.message += kCr + QStringLiteral("元:ﾃﾞｰﾀ[") + c.incoming + version +
                 QString::number(c.incomingVersion);
  } else {
    c.message += kCr + QStringLiteral("元　：ﾃﾞｰﾀ[") + c.incoming + version +
                 QString::number(c.incomingVersion) + kCr + QStringLiteral("対象：ﾃﾞｰﾀ[") +
                 c.counterpart + version + QString::number(c.installedVersion);
  }
  c.err = -3;
  g().intMainteErr = -3;
  g().intSkipFile = -1;
  c.state = 0;
}

void versionUp(Check& c) {
  if (copyForVersionUp(c)) c.state = -1;
}

void decide(Check& c) {
  if (userDataSet(c.cls)) {
    if (c.comparison < 0) versionUp(c);
    if (c.comparison > 0) refuseNewer(c);
    return;
  }
  if (!plainClass(c.cls)) {
    msgwarnSelect(kUnexpected, 39, kRoutine, QStringLiteral("datshu"), QString::number(c.cls));
    return;
  }
  const QString installed = QString::number(c.installedVersion);
  const QString incoming = QString::number(c.incomingVersion);
  if (c.installedVersion > c.incomingVersion) {
    traceput(kTag + QStringLiteral("　Ver比較") + installed + QLatin1Char('>') + incoming);
    traceput(kTag + QStringLiteral("　ﾊﾞｰｼﾞｮﾝｱｯﾌﾟする為コピー"));
    versionUp(c);
  } else if (c.installedVersion < c.incomingVersion) {
    traceput(kTag + QStringLiteral("　Ver比較") + installed + QLatin1Char('<') + incoming);
    refuseNewer(c);
  } else {
    traceput(kTag + QStringLiteral("　Ver比較スルー　") + installed + QStringLiteral("：") +
             incoming);
  }
}

void check(Check& c) {
  SaveSetting(regApp(), QStringLiteral("mainte"), QStringLiteral("Mainte.verflg"),
              QStringLiteral("0"));
  traceput(kTag + QStringLiteral("●バージョン比較開始"));
  traceput(kTag + QStringLiteral("　対象ファイル：") + c.incoming);
  c.label = labelOf(c.kind);
  // An error code passed in ends the call after the identification, with that code.
  readIncoming(c);
  if (c.err != 0) {
    g().boxes.beep();
    return;
  }
  if (!compareInstalled(c)) {
    g().boxes.beep();
    return;
  }
  decide(c);
}

}  // namespace

void MainteDat(int kind, const QString& incoming, const QString& stdFile, const QString& userFile,
               const QString& workFolder, QString& copyPath, int& state, qint32& err, int /*show*/,
               QString& message) {
  copyPath = incoming;
  Check c(kind, incoming, stdFile, userFile, workFolder, copyPath, state, err, message);
  const SlotRelease scratch(slotScratch);
  try {
    check(c);
  } catch (const text::RuntimeError& e) {
    // A file that opened but cannot be read as a data file (or an installed file that cannot
    // be compared) fails this file's check; the run records it and goes on.
    g().boxes.beep();
    err = e.number();
    message = QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
              e.description();
    if (c.installedSide) {
      message = QStringLiteral("対象：ﾃﾞｰﾀ[") + c.counterpart + QLatin1Char(']') + kCr + message;
    }
  }
}

}  // namespace vqm
