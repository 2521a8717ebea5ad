#pragma once

// What the update driver's short inspections of data files share: opening a file by its
// password letter into a slot that is let go of on every path, and the file's read-only
// attribute (on this system: the owner may not write it).

#include <QString>

namespace vqm {

// True when the file exists and its owner may not write it.
bool readOnlyAttribute(const QString& path);

// Gives the owner write access to the file or folder; false when it is missing or its
// permissions cannot be changed.
bool clearReadOnly(const QString& path);

// Opens the database into database slot `slot` with the password of `letter`, exclusive and
// read-only exactly when the file has the read-only attribute. Raises db::DbError.
void openByLetter(int slot, const QString& path, const QString& letter);

// Opens `table` of the database in slot `slot` into the recordset slot of the same number,
// with its index set to Key00. Raises db::DbError.
void openTable(int slot, const QString& table);

// Closes recordset slot `slot`, then database slot `slot`, and empties both; nothing is
// reported (a file only read has nothing to save).
void releaseSlot(int slot);

// Empties database and recordset slot `slot` whenever it goes out of scope.
class SlotRelease {
 public:
  explicit SlotRelease(int slot) : slot_(slot) {}
  SlotRelease(const SlotRelease&) = delete;
  SlotRelease& operator=(const SlotRelease&) = delete;
  ~SlotRelease() { releaseSlot(slot_); }

 private:
  int slot_;
};

// A maintenance-log record that is dropped when the log is not open or the record cannot be
// written: the caller's work never depends on it.
void logRecord(qint16 kind, const QString& subject1, const QString& subject2,
               const QString& subject3, const QString& action, const QString& message,
               qint16 status);

}  // namespace vqm
