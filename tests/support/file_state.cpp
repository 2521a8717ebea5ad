/*
 * Snapshots files for tests: owner, group, permission bits and, for regular files, their bytes,
 * taken either for one path or for a whole tree keyed by path. Two tree snapshots can be compared
 * to list added, changed and removed paths. filesHolding searches a tree for regular files that a
 * given user and group could read and that contain given bytes.
 */
#include "support/file_state.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace vqmtest {

FileState stateOf(const QString& path) {
  FileState s;
  struct stat st {};
  // lstat describes a symbolic link itself, not its target; a path that cannot be examined gives a
  // default FileState.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return s;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type.
  s = {st.st_uid, st.st_gid, st.st_mode & 07777, {}};
  QFile f(path);
  // Only regular files have their contents read; directories and links keep empty bytes.
  if (S_ISREG(st.st_mode) && f.open(QIODevice::ReadOnly)) s.bytes = f.readAll();
  return s;
}

QStringList entriesBelow(const QString& dir) {
  QStringList names;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names << it.next();
  names.sort();
  return names;
}

std::map<QString, FileState> treeState(const QString& dir) {
  // The root folder is part of the snapshot, so a change to its own mode or owner is reported too.
  std::map<QString, FileState> tree{{dir, stateOf(dir)}};
  for (const QString& name : entriesBelow(dir)) tree[name] = stateOf(name);
  return tree;
}

QStringList changedBetween(const std::map<QString, FileState>& before,
                           const std::map<QString, FileState>& after) {
  QStringList names;
  for (const auto& [name, state] : after) {
    const auto was = before.find(name);
    // Paths new in `after` or with any differing state come first, in map order; vanished paths
    // follow.
    if (was == before.end() || !(was->second == state)) names << name;
  }
  for (const auto& [name, state] : before) {
    if (after.count(name) == 0) names << name;
  }
  return names;
}

QStringList filesHolding(const QString& dir, const QByteArray& bytes, uid_t uid, gid_t gid) {
  QStringList found;
  for (const QString& name : entriesBelow(dir)) {
    struct stat st {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A file counts as readable when the owner read bit is set and the uid matches, or the group
    // read bit is set and the gid matches, or the read bit for others is set.
    const bool readable = (st.st_uid == uid && (st.st_mode & S_IRUSR) != 0) ||
                          (st.st_gid == gid && (st.st_mode & S_IRGRP) != 0) ||
                          (st.st_mode & S_IROTH) != 0;
    if (readable && stateOf(name).bytes.contains(bytes)) found << name;
  }
  return found;
}

}  // namespace vqmtest
