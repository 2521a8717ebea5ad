#include "common/slots.h"
#include "common/edition.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/passwords.h"
#include "common/state.h"

#include "db/db.h"
#include "os/paths.h"
#include "settings/file.h"

#include <QTextStream>

namespace vqm {
namespace {

constexpr int kErrInvalidCall = 5;
constexpr int kLockWaitPauses = 30;
constexpr int kLockWaitMs = 1000;
constexpr int kRetryCount = 3;
constexpr int kRetryMs = 2000;

const QString kTitle = QStringLiteral("確認");
const QString kRecordTitle = QStringLiteral("確認[VQM]");
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

db::Database& dbAt(int slot) {
  if (slot < 0 || slot >= kDbSlotCount) db::raise(db::kErrSubscript);
  return g().dbSlot[static_cast<std::size_t>(slot)];
}

db::Recordset& rsAt(int slot) {
  if (slot < 0 || slot >= kRsSlotCount) db::raise(db::kErrSubscript);
  return g().rsSlot[static_cast<std::size_t>(slot)];
}

db::Workspace& workspace() {
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  return *g().workspace;
}

void errorBox(const QString& text, const QString& title) {
  g().boxes.beep();
  g().boxes.show(text, kErrorBox, title);
}

// Opening and closing: the number always replaces err, the text is appended to msg. letter:
// that of the password an open used.
void openFailure(const text::RuntimeError& e, int& err, bool show, QString& msg,
                 const QString& letter = QString()) {
  err = e.number();
  msg += openFailureText(e.number(), e.description(), letter);
  if (show) errorBox(msg, kTitle);
}

// Record routines keep the first error of a sequence: err and msg change only when err is 0.
void recordFailure(const text::RuntimeError& e, int& err, bool show, QString& msg) {
  if (err == 0) {
    err = e.number();
    msg += e.description();
  }
  if (show) errorBox(msg + QLatin1Char(':') + QString::number(err), kRecordTitle);
}

// Before waiting on another program, make our own pending writes durable so that it is not
// waiting on us at the same time.
void commitBeforeWaiting() {
  if (g().workspace && !g().workspace->isClosed()) g().workspace->commitAll();
}

bool openHere(const QString& path) {
  try {
    return g().workspace && g().workspace->isOpenHere(path);
  } catch (const text::RuntimeError&) {
    return false;
  }
}

// The wait is long and may come back at every open of the file: whoever waits learns at once
// which lock file holds the run up (standard error, the text log), once for each file.
void sayWaiting(const QString& path, const QString& lockFile) {
  ProcessState& s = g();
  if (s.waitedLockFiles.contains(lockFile)) return;
  s.waitedLockFiles << lockFile;
  const QString text = QStringLiteral("ﾛｯｸﾌｧｲﾙ[") + lockFile +
                       QStringLiteral("]があるため、ﾃﾞｰﾀﾍﾞｰｽ[") + path +
                       QStringLiteral("]を開くのを待っています。");
  QTextStream(stderr) << text << "\n";
  try {
    logput(0, text);
  } catch (const text::RuntimeError&) {
    // Standard error has said it.
  }
}

// Waits while another program has the file open, as its lock file beside it shows. The
// engine keeps such a file itself while this process has the file open, so it is not waited
// for when the file is already open here.
void waitForLockFile(const QString& path) {
  if (path.size() < 4) {
    throw db::DbError(kErrInvalidCall,
                      QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
  }
  if (openHere(path)) return;
  // A lock file that a killed run of ours left holds nothing: it is not waited for.
  for (int pauses = 0; pauses < kLockWaitPauses; ++pauses) {
    const QString lockFile = db::lockFileOfOpen(path);
    if (lockFile.isEmpty()) return;
    if (pauses == 0) {
      commitBeforeWaiting();
      sayWaiting(path, lockFile);
    }
    g().clock->sleep(kLockWaitMs);
  }
}

// The open goes on when its log line cannot be written: these routines never raise.
void logIfOn(const QString& text) {
  if (g().intLogFlg == 0) return;
  try {
    logput(0, text);
  } catch (const text::RuntimeError&) {
  }
}

template <typename Op>
void recordOp(int rsslot, int& err, bool show, QString& msg, Op op) {
  try {
    op(rsAt(rsslot));
  } catch (const text::RuntimeError& e) {
    recordFailure(e, err, show, msg);
  }
}

// The database passwords are settings of the installation: its protected settings file
// passwords.conf in the program folder, section "Passwords", one key per letter (and
// "W.sibling"). The program folder, because the passwords belong to the databases of this one
// installation and must stay readable by its owner, who runs the tool; a root-owned
// machine-wide folder would not allow that. A file that others can read is refused with a
// box, and the databases then fail to open as with a wrong password.
void loadPasswords() {
  ProcessState& s = g();
  if (s.passwordsLoaded || s.strAppPath.isEmpty()) return;
  s.passwordsLoaded = true;
  const settings::SettingsFile file(passwordsFile(), settings::Protection::OwnerOnly);
  try {
    for (const auto& [key, value] : file.section(QStringLiteral("Passwords"))) {
      s.passwords[key] = value;
    }
  } catch (const settings::Error& e) {
    errorBox(e.description(), kTitle);
  }
}

QString password(const QString& key) {
  loadPasswords();
  const auto it = g().passwords.find(key);
  return it == g().passwords.end() ? QString() : it->second;
}

// The key of the passwords file that holds a letter's password; "" for a letter without one.
QString passwordKey(const QString& letter) {
  static constexpr QStringView plainLetters = u"ABCDELSN";
  if (letter.isEmpty() || letter == QLatin1String(" ")) return QString();
  if (letter.size() == 1 && plainLetters.contains(letter.at(0))) return letter;
  if (letter == QLatin1String("W")) {
    return siblingEdition() ? QStringLiteral("W.sibling") : QStringLiteral("W");
  }
  return QString();
}

}  // namespace

QString passwordsFile() {
  return os::resolvePath(g().strAppPath + QStringLiteral("/passwords.conf"));
}

QString openFailureText(int number, const QString& description, const QString& letter) {
  if (number != db::kErrWrongPassword || g().strAppPath.isEmpty()) return description;
  const QString file = passwordsFile();
  if (!os::exists(file)) {
    return QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ[") + file + QStringLiteral("]がありません。");
  }
  const QString key = passwordKey(letter);
  if (key.isEmpty()) return description;
  loadPasswords();
  if (g().passwords.count(key) != 0) return description;
  return QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ[") + file + QStringLiteral("]にｷｰ[") + key +
         QStringLiteral("]がありません。");
}

QString pwdLetter(int slot) {
  const int position = slot % 100;
  if (position < 1 || position > pwdLetterMap.size()) return QString();
  return pwdLetterMap.mid(position - 1, 1).toString();
}

QString dpwd(const QString& letter) {
  if (letter.isEmpty() || letter == QLatin1String(" ")) return QString();
  if (const QString key = passwordKey(letter); !key.isEmpty()) return password(key);
  msgwarnSelect(QStringLiteral("vqmmodu"), 2, QStringLiteral("dpwd"), QStringLiteral("txt"),
                letter);
  return QString();
}

void dbopen(const QString& path, int slot, bool flag, int& err, bool show, QString& msg) {
  QString letter;
  try {
    db::Database& entry = dbAt(slot);
    letter = pwdLetter(slot);
    const QString pwd = dpwd(letter);
    waitForLockFile(path);
    entry = workspace().openDatabase(path, flag, flag, pwd);
  } catch (const text::RuntimeError& e) {
    openFailure(e, err, show, msg, letter);
  }
}

void dbopenretry(const QString& path, int slot, bool flag, const QString& password, int& err,
                 bool show, QString& msg) {
  err = 0;
  db::Database* entry = nullptr;
  try {
    entry = &dbAt(slot);
    waitForLockFile(path);
  } catch (const text::RuntimeError& e) {
    openFailure(e, err, show, msg);
    return;
  }
  const QString failed = QStringLiteral("Openｴﾗｰ:") + path + QLatin1Char('(');
  for (int attempt = 0;; ++attempt) {
    try {
      *entry = workspace().openDatabase(path, flag, flag, password);
      return;
    } catch (const text::RuntimeError& e) {
      const QString number = QString::number(e.number());
      if (e.number() != db::kErrCannotOpen) {
        logIfOn(failed + number + QLatin1Char(')') + e.description());
        err = e.number();
        msg = QStringLiteral("『") + e.description() + QStringLiteral("』");
        return;
      }
      logIfOn(failed + number + QLatin1Char(')'));
      if (attempt == kRetryCount) {
        err = db::kErrCannotOpen;
        msg = QStringLiteral("『") + path + QStringLiteral("』が開く事ができません。") +
              QLatin1Char('\r') + QStringLiteral("再起動をしてﾒﾝﾃﾅﾝｽを再実行して下さい。");
        return;
      }
    }
    commitBeforeWaiting();
    g().clock->sleep(kRetryMs);
    logIfOn(QStringLiteral("再Open(") + QString::number(attempt + 1) + QStringLiteral("回):") +
            path);
  }
}

void dbclose(int slot, int& err, bool show, QString& msg) {
  try {
    db::Database& entry = dbAt(slot);
    if (!entry.isSet()) db::raise(db::kErrObjectNotSet);
    // A closed entry is a dead handle: using it again fails, as the old engine's did.
    if (!entry.isOpen()) db::raise(db::kErrObjectInvalid);
    entry.close();
  } catch (const text::RuntimeError& e) {
    openFailure(e, err, show, msg);
  }
}

void dballclose() {
  try {
    if (g().workspace && !g().workspace->isClosed()) g().workspace->close();
  } catch (const text::RuntimeError& e) {
    // The last writes of a file could not be saved: the user must hear of it even now.
    logIfOn(QStringLiteral("dballclose:") + e.description());
    errorBox(e.description() + QLatin1Char(':') + QString::number(e.number()), kTitle);
  }
}

void rsopen(const QString& source, int rsslot, int dbslot, int& err, bool show, QString& msg) {
  try {
    db::Recordset& entry = rsAt(rsslot);
    db::Recordset opened = dbAt(dbslot).openRecordset(source);
    entry = opened;
    entry.setIndex(QStringLiteral("Key00"));
  } catch (const text::RuntimeError& e) {
    openFailure(e, err, show, msg);
  }
}

void rsclose(int rsslot, int& err, bool show, QString& msg) {
  try {
    db::Recordset& entry = rsAt(rsslot);
    if (!entry.isSet()) db::raise(db::kErrObjectNotSet);
    if (!entry.isOpen()) db::raise(db::kErrObjectInvalid);
    entry.close();
  } catch (const text::RuntimeError& e) {
    openFailure(e, err, show, msg);
  }
}

void rsaddnew(int rsslot, int& err, bool show, QString& msg) {
  recordOp(rsslot, err, show, msg, [](db::Recordset& rs) { rs.addNew(); });
}

void rsedit(int rsslot, int& err, bool show, QString& msg) {
  recordOp(rsslot, err, show, msg, [](db::Recordset& rs) { rs.edit(); });
}

void rsdelete(int rsslot, int& err, bool show, QString& msg) {
  recordOp(rsslot, err, show, msg, [](db::Recordset& rs) { rs.deleteRecord(); });
}

void rsupdate(int rsslot, int& err, bool show, QString& msg) {
  recordOp(rsslot, err, show, msg, [&err](db::Recordset& rs) {
    if (!rs.updatable()) {
      err = -1;
      return;
    }
    rs.update();
  });
}

int rsmovefirst(int rsslot) {
  try {
    rsAt(rsslot).moveFirst();
    return 0;
  } catch (const text::RuntimeError&) {
    return -1;
  }
}

QVariant snull(int rsslot, const QString& field) {
  QVariant value;
  try {
    value = rsAt(rsslot).value(field);
  } catch (const text::RuntimeError& e) {
    errorBox(e.description() + QLatin1Char(':') + QString::number(e.number()), kRecordTitle);
    return QString(QLatin1String(""));
  }
  if (!db::isNull(value)) return value;
  const QString letter = field.left(1);
  if (letter.size() == 1) {
    const QChar c = letter.at(0);
    if (QStringView(u"AEM").contains(c)) return QString(QLatin1String(""));
    if (QStringView(u"BCILSOY").contains(c)) return 0;
    if (c == QLatin1Char('D')) return g().clock->now().toString(QStringLiteral("yyyy/MM/dd"));
  }
  msgwarnSelect(QStringLiteral("vqmglob"), 2, QStringLiteral("snull"),
                QStringLiteral("left$(txt, 1)"), letter);
  return QString(QLatin1String(""));
}

int databaseversion(const QString& tag, qint16 version, qint16& expected) {
  if (tag == QLatin1String("DATB????") || tag == QLatin1String("DATB??????") ||
      tag == QLatin1String("DATC????") || tag == QLatin1String("DATC??????")) {
    expected = 1;
  } else {
    msgwarnSelect(QStringLiteral("vqmglob"), 3, QStringLiteral("databaseversion"),
                  QStringLiteral("strver"), tag);
  }
  if (version < expected) return -1;
  return version > expected ? 1 : 0;
}

}  // namespace vqm
