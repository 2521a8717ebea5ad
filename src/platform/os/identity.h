#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace os {

// A run by the administrator on a tree that another user may change is that user's run: the
// system then judges every path it takes as that user's own run would, links and races
// included, and what it makes is that user's without handing anything over.

// A user other than the administrator who can change one of the places, with the first place
// found to be theirs, the level of it where they were found and that level's group.
struct PlaceOwner {
  uid_t uid = 0;
  gid_t gid = 0;
  QString place;
  QString level;
};

// A group other than the administrator's, or everyone, who may write a level of a place.
struct PlaceGroup {
  gid_t gid = 0;
  bool everyone = false;
  QString place;
  QString level;
};

struct PlaceChangers {
  std::vector<PlaceOwner> users;   // one entry each, in the order of the places
  std::vector<PlaceGroup> groups;  // one entry each, in the order of the places
  bool none() const { return users.empty() && groups.empty(); }
};

// Who other than the administrator can change the places (absolute paths; others are passed
// over), judged as sshd judges the files it trusts: every level from "/" down, and every link
// on the way by its maker and by every level of what it leads to. A level counts for the user
// who owns it, and for a group other than the administrator's, or everyone, that may write it
// (a folder with the sticky bit only lets them change their own entries). A place that is
// missing is judged by the levels that are there.
PlaceChangers whoCanChange(const QStringList& places);

// The user's name, or the number where the user has no account; the same for a group.
QString userName(uid_t uid);
QString groupName(gid_t gid);

// The environment of the user's own login for what follows: HOME, USER and LOGNAME from the
// account, none of the per-user XDG folders of the environment as given (they are the
// caller's), the runtime folder only where it is the user's. False, changing nothing, where
// the user has no account.
bool takeLoginEnvironment(uid_t uid);

// Takes the owner's identity for good: the groups the owner's login gives (only the level's
// group where the owner has no account), then the group, then the user, real, effective and
// saved. False, with the reason, when a step failed or the administrator's rights could be
// taken back after it.
bool becomeOwner(const PlaceOwner& owner, QString* why);

}  // namespace os
