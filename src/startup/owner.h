#pragma once

// A run by the administrator on a user's installation is that user's run: taken at the start
// of the program, before anything is written and before any thread starts, for good.

#include <QString>
#include <QStringList>

namespace vqm {

// The folder of the text logs and traces of the application's installation (a missing level
// is made by the run).
QString maintenanceFolderOf(const QString& application);

// The places whose owner the run becomes: the program folder, the folder above it that holds
// the data folders, the maintenance folder the command line names, and the per-user settings',
// log and trash folders that the environment names.
QStringList installationPlaces(const QString& programFolder, const QString& commandLine);

// Nothing unless the runner is the administrator. Where one user other than the administrator
// owns any of the installation's places, the process becomes that user (os/identity.h). The
// line that refuses the start (two such users, or the change failed); empty when the run goes
// on.
QString takeInstallationOwner(const QString& programFolder, const QString& commandLine);

}  // namespace vqm
