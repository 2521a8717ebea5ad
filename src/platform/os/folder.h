#pragma once

#include <QString>

namespace os {

// A folder held open from the moment it is looked at, the links on its path followed once:
// what was checked is what is worked on, even when a link takes the path's place meanwhile.
class OpenFolder {
 public:
  explicit OpenFolder(const QString& path);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // False when path is no folder or cannot be read.
  bool isOpen() const { return fd_ >= 0; }
  // Where the folder really is ("" when it is not open).
  QString realPath() const;
  // Removes what it holds but folders and the links that lead to one (a link goes as a link,
  // what it leads to never). Plain spares hidden files, files without their owner's write
  // permission (the old read-only mark) and what is neither a file nor a link. A database's
  // journal goes only with its database.
  enum class Files { Plain, Every };
  void removeFiles(Files which) const;

 private:
  int fd_ = -1;
};

}  // namespace os
