#pragma once

// A run by the administrator on a user's installation is that user's run: taken at the start
// of the program, before anything is written and before any thread starts, for good.

#include <QString>
#include <QStringList>

namespace vqm {

// The folder of the text logs and traces of the application's installation (a missing level
// is made by the run).
QString maintenanceFolderOf(const QString& application);

// The places the run will use, named by the helpers the run names them with (the settings
// read as they lie, nothing written): the program folder and the folder above it, the
// maintenance folder of the command line, the machine-wide and per-user settings, the files the
// run takes its values from, the programs it may start (the suite's, the component), the folders
// the settings name and those of the registered data files, the log, common data and trash
// folders.
QStringList installationPlaces(const QString& programFolder, const QString& commandLine);

// Nothing unless the runner is the administrator. Where no one else can change any level of the
// installation's places, the run stays the administrator's. Where exactly one other user can,
// the process takes that user's login environment (os/identity.h; the machine-wide
// VQM_SYSTEM_CONFIG and VQM_COMMON_APPDATA stay as given) and becomes that user. The line that
// refuses the start (two such users, a group or everyone without a single user, or the change
// failed); empty when the run goes on.
QString takeInstallationOwner(const QString& programFolder, const QString& commandLine);

}  // namespace vqm
