#pragma once

#include "os/place.h"
#include "os/temporaries.h"

#include <QString>
#include <QStringList>

namespace os {

// The names in the folder open at `folder`, "." and ".." aside; false when it cannot be read.
bool listNames(int folder, QByteArrayList* names);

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
// ending, its owner's alone. It is made in the folder that really
// holds it, reached as os/place.h says and held open as it was judged, and is itself held open
// from the moment it is made, so that a link put on the way meanwhile does not take it
// elsewhere: what is done in it by descriptor stays in it. It goes with everything in it when
// the object goes, wherever it was moved to meanwhile.
class StagingFolder {
 public:
  StagingFolder(const QString& folder, Staging kind);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool isValid() const { return fd_ >= 0; }
  // Where it really is, to show and for what takes a path.
  QString path() const { return path_; }
  QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }
  // The folder, held open, and the folder it was made in, held as judged.
  int folder() const { return fd_; }
  int parent() const { return parent_.folder(); }
  // The names of the plain files in it, sorted as the old platform listed them.
  QStringList fileNames() const;
  // Gives it the owner, group and mode of what is made in its folder (os/ownership.h).
  void settleOwnership() const;
  // The link on the way to `folder` that is not followed, where that kept it from being made.
  const QString& refusedLink() const { return parent_.refusedLink(); }
  // Why it could not be made: the refused link, or the system's reason.
  QString errorString() const { return error_; }

 private:
  WritePlace parent_;
  QByteArray name_;
  int fd_ = -1;
  QString path_;
  QString error_;
};

}  // namespace os
