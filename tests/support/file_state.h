#pragma once

// What a file or folder is, to tell that nothing changed it: its owner, group, mode and bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <map>

namespace vqmtest {

struct FileState {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  QByteArray bytes;  // a file's; a link is not followed
  bool operator==(const FileState&) const = default;
};

// Of the entry itself (a link is not followed); all zero when it is missing.
FileState stateOf(const QString& path);

// Every entry below dir, the hidden ones too, sorted.
QStringList entriesBelow(const QString& dir);

// dir and every entry below it with its state.
std::map<QString, FileState> treeState(const QString& dir);

// The entries that came, went or changed between two states of a tree.
QStringList changedBetween(const std::map<QString, FileState>& before,
                           const std::map<QString, FileState>& after);

// The files below dir that the user or group may read by their mode and that hold `bytes`.
QStringList filesHolding(const QString& dir, const QByteArray& bytes, uid_t uid, gid_t gid);

}  // namespace vqmtest
