#pragma once

#include <QString>
#include <QStringList>

namespace os {

// The folder of the running executable (the program folder of the installation).
QString programFolder();

// Starts a program of `folder` by its file name (looked up case-insensitively) with an
// argument list, never through a shell, detached from this process and with `folder` as its
// working folder. False when no such file exists or it could not be started. Pending database
// writes are the caller's to commit first: the started program may open the same files.
bool startProgram(const QString& folder, const QString& fileName, const QStringList& args = {});
// The same, handing back the started process's id so that the caller can watch it.
bool startProgram(const QString& folder, const QString& fileName, const QStringList& args,
                  qint64& pid);

// Whether a process this one started detached is still running (a finished one that nobody
// has reaped yet counts as ended).
bool processRunning(qint64 pid);

// Whether no process of that number runs on this machine (one of another user still counts).
bool processGone(qint64 pid);

}  // namespace os
