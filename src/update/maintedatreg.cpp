#include "update/maintedatreg.h"

#include "common/download.h"
#include "common/files.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "db/db.h"
#include "text/strings.h"

#include <QSet>

namespace vqm {
namespace {

constexpr int kSourceSlot = slotDown;    // the maker's list, read only
constexpr int kLocalSlot = slotPartner;  // this installation's list

// A list's folder in one form: "/" between parts, none at either end, lower case. Lists
// written on the old platform say "\" for the list's own folder, ours say "".
QString folderKey(QString folder) {
  folder = folder.toLower();
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (folder.startsWith(QLatin1Char('/'))) folder.remove(0, 1);
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

struct Wanted {
  QString folder;  // folderKey of the file's folder relative to the source folder
  QString name;    // lower case
};

bool names(int slot, const Wanted& wanted) {
  return folderKey(snull(slot, QStringLiteral("M014")).toString()) == wanted.folder &&
         snull(slot, QStringLiteral("M013")).toString().toLower() == wanted.name;
}

QString sourceFolderOf(const QString& given) {
  QString folder = text::trim(g().panel.Lab0 == -1 ? g().strMainte[2] : given);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

void failureBox(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
}

// A list that cannot be read or written fails the run, which is then written back from its
// escape backup: a file applied but not registered would be applied again by the next run.
// The box as ever, and a record that names the list.
void failed(int mode, const QString& list, int number, const QString& text) {
  failureBox(text + QLatin1Char(':') + QString::number(number));
  g().intMainteErr = number;
  try {
    M000LogAdd(
        static_cast<qint16>(mode), list, QString(), QString(), QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞﾘｽﾄ登録"),
        QStringLiteral("ｺｰﾄﾞ=") + QString::number(number) + QStringLiteral(" 内容=") + text, 1);
  } catch (const text::RuntimeError&) {
    // The maintenance log cannot take it: the box and the run's end tell of the failure.
  }
}

// Opens a list and its T000; false once the failure is reported.
bool openList(int mode, const QString& path, int slot, bool readOnly) {
  int err = 0;
  QString msg;
  dbopen(path, slot, readOnly, err, false, msg);
  if (err == 0) rsopen(QStringLiteral("T000"), slot, slot, err, false, msg);
  if (err == 0) return true;
  failed(mode, path, err, msg);
  return false;
}

QDateTime today() { return QDateTime(g().clock->now().date(), QTime(0, 0)); }

bool refreshed(const Wanted& wanted, const db::Recordset& from, qint32& last) {
  db::Recordset& to = g().rsSlot[kLocalSlot];
  if (rsmovefirst(kLocalSlot) != 0) return false;
  for (; !to.eof(); to.moveNext()) {
    if (!names(kLocalSlot, wanted)) {
      last = to.value(QStringLiteral("L000")).toInt();
      continue;
    }
    to.edit();
    for (const char* field : {"D000", "D001", "L001", "L002"}) {
      to.setValue(QLatin1String(field), from.value(QLatin1String(field)));
    }
    to.setValue(QStringLiteral("D002"), today());
    to.update();
    return true;
  }
  return false;
}

void appended(const db::Recordset& from, qint32 last) {
  db::Recordset& to = g().rsSlot[kLocalSlot];
  QSet<QString> fields;
  for (int i = 0; i < to.fieldCount(); ++i) fields.insert(to.fieldDef(i).name.toLower());
  to.addNew();
  for (int i = 0; i < from.fieldCount(); ++i) {
    const QString name = from.fieldDef(i).name;
    if (fields.contains(name.toLower())) to.setValue(name, from.value(i));
  }
  to.setValue(QStringLiteral("L000"), last + 1);
  to.setValue(QStringLiteral("D002"), today());
  to.update();
}

// The first row of the maker's list that names the file goes into the local list.
void registerRow(const Wanted& wanted) {
  db::Recordset& from = g().rsSlot[kSourceSlot];
  if (rsmovefirst(kSourceSlot) != 0) return;
  for (; !from.eof(); from.moveNext()) {
    if (!names(kSourceSlot, wanted)) continue;
    qint32 last = 0;
    if (!refreshed(wanted, from, last)) appended(from, last);
    return;
  }
}

void dropPending() {
  db::Recordset& rs = g().rsSlot[kLocalSlot];
  try {
    if (rs.isSet() && rs.isOpen() && rs.editMode() != db::EditMode::None) rs.cancelUpdate();
  } catch (const text::RuntimeError&) {
  }
}

// The file's folder relative to the source folder; false for a file outside it.
bool wantedOf(const QString& folder, const QString& processed, Wanted& wanted) {
  QString fileFolder;
  QString name;
  M000SplitPath(processed, fileFolder, name);
  if (!fileFolder.startsWith(folder, Qt::CaseInsensitive)) return false;
  wanted = {folderKey(fileFolder.mid(folder.size())), name.toLower()};
  return true;
}

}  // namespace

QStringList registrationLists(const QString& sourceFolder) {
  const QString supplied = suppliedDownloadList(sourceFolderOf(sourceFolder));
  if (supplied.isEmpty()) return {};
  const QString local = localDownloadList();
  return fsofileexist(local) == 0 ? QStringList{supplied} : QStringList{supplied, local};
}

void maintedatreg(const QString& sourceFolder, int mode, qint32 /*row*/, const QString& processed) {
  const QString folder = sourceFolderOf(sourceFolder);
  const QString supplied = suppliedDownloadList(folder);
  // Without the maker's list there is nothing to register, nor to make a local list from.
  if (supplied.isEmpty()) return;
  g().blnDownDb = true;
  const SlotRelease source(kSourceSlot);
  const SlotRelease local(kLocalSlot);
  const QString localList = localDownloadList();
  try {
    if (fsofileexist(localList) == 0) downloadmake(supplied, localList);
    if (!openList(mode, supplied, kSourceSlot, true) ||
        !openList(mode, localList, kLocalSlot, false)) {
      return;
    }
    Wanted wanted;
    if (wantedOf(folder, processed, wanted)) {
      traceput(QStringLiteral(",[Mainte]　ﾀﾞｳﾝﾛｰﾄﾞﾘｽﾄ登録:") + processed);
      registerRow(wanted);
    }
    // The row reaches the file at its close: a failed save must be heard of.
    g().dbSlot[kLocalSlot].close();
  } catch (const text::RuntimeError& e) {
    dropPending();
    failed(mode, localList, e.number(), e.description());
  }
}

}  // namespace vqm
