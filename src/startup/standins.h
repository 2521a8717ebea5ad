#pragma once

// The routines of later subsystems that a run calls (checks, backup, restore, compaction,
// deletion, the update driver, the system settings) have minimal bodies until their own work
// builds them. Each records its call and does what a test asked of it, so that a run can be
// made to end normally, fail or be cancelled at any of its steps.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace vqm {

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

// The stand-in's part of a call: records it and, when the routine works at all (active),
// yields once as long work does and does what was asked of it. Returns the error asked for
// (0 when nothing was, or when inactive).
int standIn(const QString& routine, const QString& arguments, bool active = true);

}  // namespace vqm
