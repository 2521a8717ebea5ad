#pragma once

#include "os/temporaries.h"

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

// Removes the folder at path with everything below it, never through a link: a link at its
// name, below it or on its way that the rule of os/place.h does not follow (one that took a
// folder's place meanwhile among them) is not followed, and what it leads to stays. False when
// something stayed.
bool removeFolder(const QString& path);

// A folder of a run's own for what it unpacks, made in `folder` under `prefix` and a unique
// ending, its owner's alone. It is made in the folder that really holds it, reached as
// os/place.h says and held open as it was judged, so that a link put on the way meanwhile
// does not take it elsewhere. It goes with everything in it when the object goes, as
// removeFolder removes.
class StagingFolder {
 public:
  StagingFolder(const QString& folder, Staging kind);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool isValid() const { return !path_.isEmpty(); }
  // Where it really is.
  QString path() const { return path_; }
  QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }
  // The link on the way to `folder` that is not followed, where that kept it from being made.
  const QString& refusedLink() const { return refused_; }
  // Why it could not be made: the refused link, or the system's reason.
  QString errorString() const { return error_; }

 private:
  QString path_;
  QString refused_;
  QString error_;
};

}  // namespace os
