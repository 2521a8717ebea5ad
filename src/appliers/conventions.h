#pragma once

// What every record applier shares: the table-state text "Description" (update number and
// update-kind number) with its two tests, the status report that turns a status into a
// maintenance-log record and decides whether the run stops, the copy of fields by name, the
// changed-table list, and the progress text with its yield and cancel test. These rules live
// here only; the appliers say which of them they apply.

#include "appliers/trap.h"
#include "text/error.h"

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace db {
class Recordset;
}

namespace vqm {

// ---------------------------------------------------------------------------------------
// The table-state text: characters 1-4 the update number, 11-14 the update-kind number.

// Characters 1 to 4 (fewer when the text is shorter).
QString updateNumber(const QString& description);
// Characters 11 to 14 as a 32-bit whole number; text that is not a number (blanks included)
// raises the type-mismatch error 13.
qint32 kindNumber(const QString& description);
// The serial test: true when the incoming update number sorts after the target's, compared
// as text in code order ("0013" after "0012"; an empty incoming number never does).
bool serialApplies(const QString& incoming, const QString& target);
// The kind test: the two numbers share a bit.
inline bool kindsShare(qint32 incoming, qint32 target) { return (incoming & target) != 0; }
// target with characters 1 to 4 replaced by those of incoming, in place: it never grows.
QString withUpdateNumber(QString target, const QString& incoming);

// The "Description" property of the table in a database slot (raises when it is missing).
QString readDescription(int dbslot, const QString& table);
void writeDescription(int dbslot, const QString& table, const QString& text);

// A field of the current row of a recordset slot as text, Null as "".
QString fieldText(int rsslot, const QString& field);

// The file name of a database slot: its path without the folder.
QString slotFileName(int dbslot);

// ---------------------------------------------------------------------------------------
// Status codes of an applier (0 while all is well; above 0 a runtime error's number).

enum ApplierStatus : qint32 {
  kStatusEdit = -1,    // starting the edit of a target row failed
  kStatusAddNew = -2,  // starting the addition of a target row failed
  kStatusUpdate = -3,  // saving the target row failed
  kStatusDelete = -4,  // deleting a target row failed
  kStatusSerial = -5,  // the update is already applied
  kStatusDate = -6,    // the incoming row is not newer (update-date applier)
  kStatusKind = -7,    // the update is not meant for this table
};

// The show flag an applier hands the record routines: the flag its rules ask for, but never
// a box that would stop an unattended run (a resume, a chained step, no one at a screen).
bool applierShowsBoxes(bool wanted);

class FieldCopy;

// ---------------------------------------------------------------------------------------
// The frame of one applier call: slots 20 (incoming) and 11 (target) as the driver opened
// them, the two texts, the status and the report.

class ApplierRun {
 public:
  // defaultTitle: the log title of a runtime error in this applier.
  ApplierRun(int mode, QString defaultTitle);

  // Entry: index Key00 on both recordsets, the progress header, both texts. A failure (a
  // missing Description included) is reported as a runtime error; false then, and the
  // applier changes nothing.
  bool enter();

  // The serial test; a failure is reported (-5). The status keeps -5 for ended().
  bool serialTest();
  // The kind test; a failure is reported (-7). Text that is not a number is reported as a
  // runtime error first (run code set) and counts as 0, so the test then fails too.
  bool kindTest();
  // The tests left -5 or -7: the applier ends without touching the target.
  bool ended() const { return status == kStatusSerial || status == kStatusKind; }

  // The report of a negative status (-1 to -7); -6 and -7 take their message. Afterwards the status
  // is 0 again, except -5 and -7.
  void report(qint32 code, const QString& message = QString());
  // The report of a runtime error: default title, "ｺｰﾄﾞ=" message, run code set. The
  // status is left as it was.
  void reportError(const text::RuntimeError& e);
  // Runs one step under the runtime-error trap; false when it raised (already reported).
  template <typename Step>
  bool guarded(Step&& step) {
    return trapped(std::forward<Step>(step),
                   [this](const text::RuntimeError& e) { reportError(e); });
  }

  // Fills the started target row (slot 11) from the current incoming row and saves it; a
  // failed save is reported (-3). A runtime error while filling is reported and the row is
  // dropped, never saved half filled. True when the row was saved.
  bool copyAndSave(const FieldCopy& copy, bool show);

  // The warning of a table code the applier does not know.
  static void warnCode(int caseNo, const QString& routine, int ind);

  // The progress text: the header, or the header + CR + the current row's key.
  void showProgress() const;
  void showProgress(const QString& key) const;
  // Yields to the message loop, so that the cancel button can be pressed.
  static void yield();
  static bool cancelled();
  // Cancelled, or the run code set: row loops end.
  static bool stopped();

  // The target copy takes the incoming update number.
  void takeUpdateNumber() { target_ = withUpdateNumber(target_, incoming_); }
  bool numbersDiffer() const { return updateNumber(incoming_) != updateNumber(target_); }
  // At the end: writes the target copy back unless the run was cancelled or failed.
  void finish();

  const QString& header() const { return header_; }
  const QString& incoming() const { return incoming_; }
  const QString& target() const { return target_; }

  qint32 status = 0;
  QString subject;  // A012: the current row, as the applier's rules say
  QString msg;      // what the record routines append on a failure

 private:
  QString serialMessage() const;
  void log(const QString& subject1, const QString& subject2, const QString& title,
           const QString& message) const;

  int mode_;
  QString defaultTitle_;
  QString header_;
  QString incoming_;
  QString target_;
};

// ---------------------------------------------------------------------------------------
// Copy of fields by name: every incoming field sets the target field of exactly its name
// (case-sensitive), Null included; target fields without a namesake keep their value.
class FieldCopy {
 public:
  FieldCopy(const db::Recordset& from, const db::Recordset& to);
  void copy(const db::Recordset& from, db::Recordset& to) const;

 private:
  std::vector<std::pair<int, int>> pairs_;  // incoming position, target position
};

// Records a changed table in strUpdTables: the name alone into an empty list, nothing when
// the list reads "削除済み" or already holds the name, else ":" + name.
void addUpdTable(const QString& name);

}  // namespace vqm
