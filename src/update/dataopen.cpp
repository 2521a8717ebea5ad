/*
 * Helpers for briefly opening data files: read-only detection by the owner's write permission,
 * opening a database and its table into a numbered slot, letting a slot go while swallowing close
 * errors, and a log write that never fails its caller.
 */
#include "update/dataopen.h"

#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "os/files.h"
#include "os/paths.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vqm {

bool readOnlyAttribute(const QString& path) {
  const QString found = os::findExisting(path);
  // A path that resolves to no existing file counts as writable.
  if (found.isEmpty()) return false;
  return !QFileInfo(found).permissions().testFlag(QFileDevice::WriteOwner);
}

bool clearReadOnly(const QString& path) {
  const QString found = path.isEmpty() ? QString() : os::findExisting(path);
  if (found.isEmpty()) return false;
  // Adds the owner's write bit to the file's existing permissions.
  return os::addPermissions(found, S_IWUSR);
}

void openByLetter(int slot, const QString& path, const QString& letter) {
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  // An empty path would name no file at all; the old engine said so with 3024.
  if (path.isEmpty()) db::raise(db::kErrFileNotFound, path);
  const bool readOnly = readOnlyAttribute(path);
  g().dbSlot[slot] = g().workspace->openDatabase(path, readOnly, readOnly, dpwd(letter));
}

void openTable(int slot, const QString& table) {
  db::Recordset& rs = g().rsSlot[slot];
  rs = g().dbSlot[slot].openRecordset(table);
  rs.setIndex(QStringLiteral("Key00"));
}

void releaseSlot(int slot) {
  db::Recordset& rs = g().rsSlot[slot];
  db::Database& d = g().dbSlot[slot];
  // Each close has its own try, so a recordset that fails to close still lets the database close.
  try {
    if (rs.isSet() && rs.isOpen()) rs.close();
  } catch (const text::RuntimeError&) {
  }
  try {
    if (d.isSet() && d.isOpen()) d.close();
  } catch (const text::RuntimeError&) {
  }
  // Both slots are reset to empty handles even when a close threw.
  rs = db::Recordset();
  d = db::Database();
}

void logRecord(qint16 kind, const QString& subject1, const QString& subject2,
               const QString& subject3, const QString& action, const QString& message,
               qint16 status) {
  const db::Recordset& log = g().rsSlot[slotLog];
  // Tested first, so a run without an open log never calls M000LogAdd.
  if (!log.isSet() || !log.isOpen()) return;
  try {
    M000LogAdd(kind, subject1, subject2, subject3, action, message, status);
  } catch (const text::RuntimeError&) {
  }
}

}  // namespace vqm
