#pragma once

#include <QString>
#include <QStringList>

namespace vqm {

// The suite's programs that a run may start from the program folder (names are looked up
// regardless of case).
QStringList suitePrograms();

// Starts one of the suite's programs from the program folder once this process's pending
// database writes are on disk; false when it could not be started.
bool startSuiteProgram(const QString& fileName, const QStringList& args = {});
// The same, handing back the started process's id (os::processRunning watches it).
bool startSuiteProgram(const QString& fileName, const QStringList& args, qint64& pid);

}  // namespace vqm
