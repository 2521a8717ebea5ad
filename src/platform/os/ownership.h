#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace os {

class WritePlace;

// An installation belongs to its owner, whoever runs the tool (a user, or the administrator
// through sudo or a job): what a run makes or replaces there stays of use to that owner. The
// administrator's run on a user's installation is that user's (os/identity.h) and makes the
// user's files itself; one on an installation of the administrator's may still meet folders of
// other users (a data or backup folder named elsewhere) and gives back what it makes there.

enum class Sharing {
  Shared,     // read and write for the owner and for whoever may write the folder
  OwnerOnly,  // for the owner alone (the passwords, private settings)
  Kept,       // the mode stays as the maker set it; only owner and group are given
};

// Gives the file or folder open at fd, which carries or is about to take the name `path`, its
// owner, group and mode. When `path` names another file now (the one it replaces), it takes that
// file's; otherwise its folder's owner and group, and the access asked for. The folder is the
// one that really holds the name, reached as os/place.h says (a link at the name is judged as
// the file it is, never as what it leads to), and a file on another device is no file of it. An
// owner or group is given only where the runner may give it (the administrator may; a member of a
// group may give that group); what it may not give stays the runner's, silently.
void settleOwnership(int fd, const QString& path, Sharing access = Sharing::Shared);
void settleOwnership(int fd, const WritePlace& place, Sharing access = Sharing::Shared);
// The same for the name `name` in the folder open at `folder` (os/place.h).
void settleOwnership(int fd, int folder, const QByteArray& name, Sharing access = Sharing::Shared);
// The same for a file or folder just made under `path`; a link is left as it is.
void settleOwnership(const QString& path, Sharing access = Sharing::Shared);
// The same for the file `made`, which is about to take the name `path`.
void settleOwnership(const QString& made, const QString& path, Sharing access = Sharing::Shared);

// A file made from others (an archive of data files, a copy of one) keeps its contents from
// whom those files keep them: the group, or others, lose all access to it where `held` (the
// mode of the file it holds, or the modes of all of them ANDed together) lets them not read.
void narrowToHeld(int fd, mode_t held);

// Sets the mode of a file the run made at `path` on the file itself: never through a link at
// its name, nor through one on its way that os/place.h does not follow. False when it could
// not; addMode adds the bits to the mode the file has.
bool setMode(const QString& path, mode_t mode);
bool addMode(const QString& path, mode_t bits);
// The permission bits (read, write, execute) of the file at path, links followed; 0 when there
// is none.
mode_t modeOf(const QString& path);

// Makes the folder (its parent must exist) and gives it its owner, group and mode; true also
// when it was there already.
bool makeFolder(const QString& path, Sharing access = Sharing::Shared);
// Makes every missing level of the folder, each as makeFolder does.
bool makeFolders(const QString& path, Sharing access = Sharing::Shared);

}  // namespace os
