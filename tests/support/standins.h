#pragma once

// Recording stand-ins for the routines a run calls: each records its call and does what a
// test asked of it, so that a run can be made to end normally, fail or be cancelled at any
// of its steps. VqmTest installs them into the run's table of callees for every test; the
// backup and the restore go on into the real routines when nothing stops them.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace vqmtest {

// What one stand-in does when it is called, in this order: action, cancel, raise, err.
struct StandIn {
  std::function<void()> action;  // what the routine would have changed (files, settings)
  int cancel = 0;                // left in intCancel, as if Cancel was pressed meanwhile
  int raise = 0;                 // a runtime error of this number is raised
  int err = 0;  // returned, or left in intMainteErr by the routines that report there
};

struct StandIns {
  // By call ("Mainte(0,-1)"), else by routine name ("Mainte").
  std::map<QString, StandIn> act;
  QStringList calls;  // every call so far, as "name(arguments)"
  // The lists M000Chk hands back: full paths, each followed by "|".
  QString targets;
  QString backups;
  QString compactions;
  bool deleteUserData = false;  // Mainte(1, -2) finds that the user data must go
};

// The stand-ins of the current test (fresh for each).
StandIns& stubs();

// Starts the current test's stand-ins afresh and puts them into every entry of the process
// state's table of callees.
void installStandIns();

}  // namespace vqmtest
