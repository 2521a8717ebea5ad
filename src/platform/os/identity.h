#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace os {

// A run by the administrator on a tree that another user may change is that user's run: the
// system then judges every path it takes as that user's own run would, links and races
// included, and what it makes is that user's without handing anything over.

// A user other than the administrator who owns one of the places, with the first place found
// to be theirs and that place's group.
struct PlaceOwner {
  uid_t uid = 0;
  gid_t gid = 0;
  QString place;
};

// The users other than the administrator who own the places, one entry each, in the order of
// the places. A place is judged by the nearest level of it that exists (where a missing one
// would be made); a link there counts for its maker and for what it leads to.
std::vector<PlaceOwner> otherOwners(const QStringList& places);

// The user's name, or the number where the user has no account.
QString userName(uid_t uid);

// Takes the owner's identity for good: the groups the owner's login gives (only the place's
// group where the owner has no account), then the group, then the user, real, effective and
// saved. False, with the reason, when a step failed or the administrator's rights could be
// taken back after it.
bool becomeOwner(const PlaceOwner& owner, QString* why);

}  // namespace os
