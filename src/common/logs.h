#pragma once

// The tool's records of what it does: the maintenance log (table T000 of Vqm.Mdb, one record
// per traceable step), the text log (one CP932 file per weekday in the log folder), the
// optional trace file, and MainteTime.log, which the suite's other programs read.
//
// Failures of the text files are raised as db::DbError with the old runtime's file error
// numbers, so that they reach the caller's own error handling like every runtime error.

#include <QString>

namespace vqm {

// Appends one record to T000, which must be open in recordset slot slotLog; its run number is
// g().Lab8. A record that could not be started raises, as do a closed slot and a text too long
// for its field. A record that could not be saved raises nothing: its error description is
// appended to message and the error number returned. 0 means the record was written.
int M000LogAdd(qint16 kind, const QString& subject1, const QString& subject2,
               const QString& subject3, const QString& action, QString& message, qint16 status);
// For a message the caller does not keep: the appended error text goes with the copy.
int M000LogAdd(qint16 kind, const QString& subject1, const QString& subject2,
               const QString& subject3, const QString& action, const QString& message,
               qint16 status);

// The text log. Mode -1 prepares the day's weekday file (VQS<n>.log, 1 Sunday .. 7 Saturday)
// once per process: a file whose first line is not today's "yyyymmdd" is replaced by one that
// holds just that line. Mode 0 appends "time,text" to the weekday file, or to VQS.log while the
// text log is off. Other modes write nothing.
void logput(int mode, const QString& text);

// Creates the trace file "VQM_yymmdd-hhmmss.log" in the log folder, emptied when it exists,
// when a file Test.txt lies in the program folder; otherwise nothing is traced.
void traceopen();
// Ends tracing; later trace lines are dropped.
void traceclose();

// One trace line: the time followed by text (which begins with its "," and tag). Written only
// while the trace file is open (intTraceNo above 0). Tracing never disturbs the work: a line
// that cannot be written is dropped.
void traceput(const QString& text);

// MainteTime.log in the data folder: mode 0 appends now as "yyyy/mm/dd hh:mm:ss", mode 1
// deletes the file when it exists.
void maintetime(int mode);

}  // namespace vqm
