#pragma once

// What the branches of single data kinds share: the test that lets a walk go on, the yield
// after a row, the run mark of a kind, the trace lines, and the record routines on the call's
// outcome code, each failure logged with its file, table and action word.

#include <QString>
#include <QtGlobal>

namespace vqm {

struct M200Call;

namespace kindutil {

// True while the call has not failed and the run is not cancelled: the first failure of a
// call ends its branch, so that nothing later changes a row or writes a record.
bool going(const M200Call& call);

// Yields to the message loop after a row, so that the cancel button can be pressed.
void yieldRow();

// Sets Key00 and seeks ">" the book alone, which stands on the book's first row; false when no
// row follows.
bool seekBook(int rsslot, qint32 book);
// True while the recordset stands on a row of the book.
bool inBook(int rsslot, qint32 book);

// True while no file of the kind has been applied in this program run (its run mark blank).
bool firstOfKind(int kind);

// A trace line of the hierarchy update, when the text log is on: "vqmm200[m200mnt]," + the
// update file's name + marker.
void traceLine(const M200Call& call, const QString& marker);

enum class Op { AddNew, Edit, Update, Delete };

// Runs one record routine on a recordset slot. A failure is logged through M200Log with the
// call's code and error texts (file, table, "", word) and ends the branch: false.
bool record(M200Call& call, Op op, int rsslot, const QString& file, const QString& table,
            const QString& word);

// The call fails with a record of its own (code -1): a row that cannot be stored as it is.
void refuse(M200Call& call, const QString& file, const QString& table, const QString& word,
            const QString& message);

}  // namespace kindutil
}  // namespace vqm
