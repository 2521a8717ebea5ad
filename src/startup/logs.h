#pragma once

#include <QString>

namespace vqm {

// The text log: mode 0 appends "time,text" to the weekday file (VQS<n>.log, or VQS.log while
// the text log is off); other modes write nothing yet.
void logput(int mode, const QString& text);

// One trace line: the time followed by text (which begins with its "," and tag). Written only
// while the trace file is open (intTraceNo above 0).
void traceput(const QString& text);

}  // namespace vqm
