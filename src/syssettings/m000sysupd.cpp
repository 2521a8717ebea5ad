#include "syssettings/m000sys.h"

#include "common/logs.h"
#include "common/pathutil.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "os/paths.h"

#include <QFileInfo>

namespace vqm {
namespace {

constexpr qint16 kStandardKind = 1;
const QString kAction = QStringLiteral("ｼｽﾃﾑ設定");

QString sysDbPath() { return g().strSysDbPath[0]; }

void record(const QString& subject2, const QString& subject3, const QString& action,
            const QString& message, qint16 status) {
  M000LogAdd(kStandardKind, sysDbPath(), subject2, subject3, action, message, status);
}

qint16 runStatus() { return g().intMainteErr == 0 ? 0 : 1; }

void failed(int code, const QString& message) {
  record(QString(), QString(), kAction, message, 1);
  g().intMainteErr = code;
}

// A table of the standard data file, other than the unit-price data sets, that names a file.
bool repointed(const db::Recordset& rs) {
  const QString key = rs.value(QStringLiteral("A000")).toString();
  const QString head = key.left(4);
  return key.startsWith(QLatin1String("T1")) && head != QLatin1String("T110") &&
         head != QLatin1String("T120") && !rs.value(QStringLiteral("A011")).toString().isEmpty();
}

bool isFile(const QString& path) {
  const QString found = os::findExisting(path);
  return !found.isEmpty() && QFileInfo(found).isFile();
}

// The file of the same name (as the disk spells it) in folder; "" when the current file or
// the new one is missing, which `missing` then names, so that a row is never pointed at a
// file that is not there, nor given another row's name.
QString newFile(const QString& current, const QString& folder, QString& missing) {
  if (!isFile(current)) {
    missing = current;
    return QString();
  }
  const QString target = folder + QFileInfo(os::findExisting(current)).fileName();
  if (isFile(target)) return target;
  missing = target;
  return QString();
}

void repoint(db::Recordset& rs, const QString& folder) {
  const QString current = rs.value(QStringLiteral("A011")).toString();
  QString missing;
  const QString target = newFile(current, folder, missing);
  if (target.isEmpty()) {
    // Logged for the user to look at; the revision itself stands, so the run goes on.
    record(missing, rs.value(QStringLiteral("A000")).toString(), kAction,
           QStringLiteral("指定されたﾌｧｲﾙが存在しません。"), 1);
    return;
  }
  int err = 0;
  QString msg;
  rsedit(slotSys, err, false, msg);
  if (err != 0) {
    failed(-2, QStringLiteral("ｼｽﾃﾑ設定の更新に失敗しました。"));
    return;
  }
  rs.setValue(QStringLiteral("A011"), target);
  rsupdate(slotSys, err, false, msg);
  if (err != 0) {
    if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
    failed(-2, QStringLiteral("ｼｽﾃﾑ設定の更新に失敗しました。"));
  }
}

void walk(const QString& folder) {
  db::Recordset& rs = g().rsSlot[slotSys];
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">="), {QString()});
  if (rs.noMatch()) {
    failed(-1, QStringLiteral("ｼｽﾃﾑ設定ﾌｧｲﾙにﾃﾞｰﾀがありません。"));
    return;
  }
  for (; !rs.eof() && g().intMainteErr == 0; rs.moveNext()) {
    if (repointed(rs)) repoint(rs, folder);
  }
}

void closeSysDb() {
  int err = 0;
  QString msg;
  rsclose(slotSys, err, false, msg);
  dbclose(slotSys, err, false, msg);
}

}  // namespace

void M000SysUpd(const QString& /*targets*/) {
  CheckValue& update = g().panel.Check7(1);
  if (update.value() == 0 || !update.isEnabled()) return;
  record(QString(), QString(), QStringLiteral("ｼｽﾃﾑ設定　開始"), QString(), runStatus());
  QString folder = copyToFolder(1);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  try {
    walk(folder);
  } catch (const text::RuntimeError& e) {
    db::Recordset& rs = g().rsSlot[slotSys];
    if (rs.isOpen() && rs.editMode() != db::EditMode::None) rs.cancelUpdate();
    failed(e.number(), QStringLiteral("予期しないｴﾗｰが発生しました。"));
  }
  record(QString(), QString(), QStringLiteral("ｼｽﾃﾑ設定　終了"), QString(), runStatus());
  closeSysDb();
}

}  // namespace vqm
