/*
 * Lets tests run code as the user nobody when the suite runs as root, and prepares files for that.
 * inForkedChild forks, takes the new identity in the child and runs the body there. The parent
 * turns the child's exit status into one expectation; the child judges its own result by counting
 * gtest failures against those present before the fork. The ownership and permission helpers act
 * only under root, so the same test runs unchanged as an ordinary user.
 */
#include "support/unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vqmtest {
namespace {

// Counts the failed parts of the current test, so a caller can tell whether later code added any.
int failedParts() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) ++failed;
  }
  return failed;
}

bool dropToNobody() {
  // Groups are dropped before the user id, because once the user is nobody the process may no
  // longer change its groups.
  return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

void addPermissions(const QString& path, QFileDevice::Permissions extra) {
  ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | extra)) << path.toStdString();
}

}  // namespace

bool runsAsRoot() { return geteuid() == 0; }

void inForkedChild(const std::function<bool()>& become, const std::function<void()>& body) {
  const int failedBefore = failedParts();
  // Flushes buffered output so that the parent and the child do not both write it.
  std::fflush(nullptr);
  // The pool's threads would not be there in the child, which would wait for them for ever
  // (painting hands work to them): it starts with none.
  QThreadPool::globalInstance()->waitForDone();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (!become()) {
      std::fputs("could not take the other identity\n", stderr);
      // _Exit skips atexit handlers and static destructors, which belong to the parent's copy of
      // the process.
      std::_Exit(2);
    }
    body();
    std::fflush(nullptr);
    // Exits 0 only when the body added no failed part.
    std::_Exit(failedParts() == failedBefore ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal is not WIFEXITED, so it fails here as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as another user failed (status " << status << ")";
}

void asUnprivilegedUser(const std::function<void()>& body) {
  if (!runsAsRoot()) {
    body();
    return;
  }
  inForkedChild(dropToNobody, body);
}

void shareWithOthers(const QString& top, const QString& path, bool writable) {
  if (!runsAsRoot()) return;
  const QFileInfo target(path);
  // For a file, this is the folder that holds it.
  const QString folder = target.isDir() ? target.absoluteFilePath() : target.absolutePath();
  const QString root = QFileInfo(top).absoluteFilePath();
  // Only paths inside top are opened up to others.
  ASSERT_TRUE(folder.startsWith(root)) << path.toStdString();
  // Walks upward, adding read and search for others. For top /tmp/x and path /tmp/x/a/b.txt it
  // touches /tmp/x/a, then /tmp/x, then stops at the root.
  for (QString f = folder; f.startsWith(root); f = QFileInfo(f).absolutePath()) {
    addPermissions(f, QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (f == root) break;
  }
  if (!target.isDir()) addPermissions(path, QFileDevice::ReadOther);
  // Write permission goes only to the folder itself, not to its parents.
  if (writable) addPermissions(folder, QFileDevice::WriteOther);
}

void giveToUnprivilegedUser(const QString& path) {
  if (!runsAsRoot()) return;
  ASSERT_EQ(chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0) << path.toStdString();
}

void giveTreeToUnprivilegedUser(const QString& top, const QString& dir) {
  giveTreeToUser(top, dir, kNobody, kNobody);
}

void giveTreeToUser(const QString& top, const QString& dir, uid_t uid, gid_t gid) {
  if (!runsAsRoot()) return;
  // Hidden and System also yield dot files and broken links. lchown changes a link itself rather
  // than its target.
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    ASSERT_EQ(lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
  }
  // dir itself is changed separately, since the iterator yields only what lies below it.
  ASSERT_EQ(chown(QFile::encodeName(dir).constData(), uid, gid), 0) << dir.toStdString();
  shareWithOthers(top, dir);
}

bool linkOf(const QString& target, const QString& name, uid_t uid, gid_t gid) {
  const QByteArray at = QFile::encodeName(name);
  const QByteArray made = at + ".link-made";
  // The link is made aside under name plus ".link-made" and owned by root until lchown gives it
  // away.
  if (::symlink(QFile::encodeName(target).constData(), made.constData()) != 0) return false;
  // With RENAME_NOREPLACE, an existing entry at name makes the rename fail rather than be
  // replaced. On any failure the aside link is removed.
  if (::lchown(made.constData(), uid, gid) != 0 ||
      ::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, at.constData(), RENAME_NOREPLACE) != 0) {
    ::unlink(made.constData());
    return false;
  }
  return true;
}

QStringList asUnprivilegedCommand(const QStringList& command) {
  if (!runsAsRoot()) return command;
  const QString id = QString::number(kNobody);
  // For example {"prog", "a"} becomes setpriv --reuid=65534 --regid=65534 --clear-groups -- prog
  // a.
  return QStringList{"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"} + command;
}

void giveToUnprivilegedGroup(const QString& path) {
  if (!runsAsRoot()) return;
  // An owner of -1 leaves the owner as it is; only the group changes.
  ASSERT_EQ(chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), kNobody), 0)
      << path.toStdString();
}

}  // namespace vqmtest
