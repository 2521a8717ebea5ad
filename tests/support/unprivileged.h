#pragma once

// Read-only modes bind every user but root, and CI runs the tests as root. What a test says of
// files a user may read but not write runs as the unprivileged user nobody there, on files
// shared with that user; as any other user it runs as that user.

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

namespace vqmtest {

// The user nobody, whom the tests run as under root, and a user the system has no account for.
inline constexpr uid_t kNobody = 65534;
inline constexpr uid_t kNoAccount = 65533;

// Whether asUnprivilegedUser runs its body as another user.
bool runsAsRoot();

// Runs body in a forked child that first took another identity through `become` (false fails
// the test); the child's failures are printed as they happen and fail the test.
void inForkedChild(const std::function<bool()>& become, const std::function<void()>& body);

// Runs body in this process, or, under root, in a forked child that has dropped to nobody
// (its user and group, no supplementary groups) as setpriv would. The child's failures are
// printed as they happen and fail the test.
void asUnprivilegedUser(const std::function<void()>& body);

// Under root: others may read path and reach it through every folder from top down (a
// temporary folder is its owner's alone); a writable folder lets them write into it as well.
// Nothing otherwise.
void shareWithOthers(const QString& top, const QString& path, bool writable = false);

// Under root: the file becomes nobody's, as a file of the user's own (a protected file that
// others may not read). Nothing otherwise.
void giveToUnprivilegedUser(const QString& path);

// Under root: dir and everything below it become nobody's, and dir is reached from top as
// shareWithOthers says. Nothing otherwise.
void giveTreeToUnprivilegedUser(const QString& top, const QString& dir);
// The same for another user and group.
void giveTreeToUser(const QString& top, const QString& dir, uid_t uid, gid_t gid);

// The program and its arguments as a command that runs them as nobody under root (through
// setpriv, its user and group, no supplementary groups); as they are otherwise.
QStringList asUnprivilegedCommand(const QStringList& command);

// A link at name to target that is the user's from its first moment, as another user's link
// is: made aside, given away, then renamed into place. A link root made at the name, even for
// an instant, would be the administrator's, which every run follows. False where it could not
// be made (name taken, no such user under another identity).
bool linkOf(const QString& target, const QString& name, uid_t uid, gid_t gid);

// Under root: the group of path becomes the unprivileged user's own group. Nothing otherwise.
void giveToUnprivilegedGroup(const QString& path);

}  // namespace vqmtest
