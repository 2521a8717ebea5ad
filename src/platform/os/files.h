#pragma once

#include "os/ownership.h"
#include "os/place.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace os {

// How a file operation failed, for callers that report it under the old error numbers.
enum class FileFailure { None, Open, DiskFull, Write };

struct FileResult {
  FileFailure failure = FileFailure::None;
  QString message;      // names the file
  QString refusedLink;  // the link not followed (os/place.h), where that stopped it
  int error = 0;        // the system's error, where a write or the placing failed
  bool ok() const { return failure == FileFailure::None; }
};

// A file replaced as a whole: written under a new file's name (os/temporaries.h) in the folder
// that really holds the name (os/place.h: a link at the name that is not followed is replaced,
// not written through), given its owner, group and mode before the first byte goes in, and put
// in its place by commit as a database's new file is (os/dbfiles.h). When anything fails, or
// commit is never reached, the old file stays as it was, with its journal, and no temporary file
// is left; one that a killed writer left goes with the next run.
class AtomicFile {
 public:
  explicit AtomicFile(QString path);
  // The same with a link at the name treated as `atName` says, under the one name of its own
  // that is the file's name and `suffix` (emptied first): a writer killed midway leaves that one
  // file, which the next writer of the same file takes over instead of adding another.
  AtomicFile(QString path, WritePlace::AtName atName, QByteArray suffix);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Where it is written, judged as the object was made.
  const WritePlace& place() const { return place_; }
  FileResult open(Sharing access = Sharing::Shared);
  int handle() const { return fd_; }
  FileResult write(const char* data, qint64 size);
  FileResult write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
  FileResult commit();

 private:
  void drop();

  QString path_;
  WritePlace place_;
  QByteArray suffix_;  // "": a name of its own picked at random
  QByteArray temporary_;
  int fd_ = -1;
};

// Replaces the file as a whole: a failed write (full disk, no permission) leaves the old file
// as it was and no temporary file behind. ownerOnly gives the new file mode 0600 before the
// first byte goes in. Owner, group and mode are settled as os/ownership.h says.
FileResult writeFileAtomic(const QString& path, const QByteArray& bytes, bool ownerOnly = false);
// Copies a file of any size in pieces into the place of `to`, replaced as a whole.
FileResult copyFileAtomic(const QString& from, const QString& to);
// Appends to the file, made when missing; a link at its name that is not followed is refused.
FileResult appendToFile(const QString& path, const QByteArray& bytes);
// A regular file's bytes; anything else at the name (a FIFO, a device, a folder) is refused
// at once, never waited on.
FileResult readWholeFile(const QString& path, QByteArray* bytes);
// Adds the permission bits (S_IWUSR, ...) to the file, reached as os/place.h says; false when
// it cannot.
bool addPermissions(const QString& path, unsigned bits);

// The suite's text files: CP932 with CRLF line ends. Writes replace the file atomically. On
// failure they return false and put a message naming the file into *error.
bool readCp932File(const QString& path, QString* text, QString* error = nullptr);
bool readCp932Lines(const QString& path, QStringList* lines, QString* error = nullptr);
bool writeCp932File(const QString& path, const QString& text, QString* error = nullptr);
bool writeCp932Lines(const QString& path, const QStringList& lines, QString* error = nullptr);
// Appends lines (each followed by CRLF) to a log-style file, creating it when missing.
bool appendCp932Lines(const QString& path, const QStringList& lines, QString* error = nullptr);

// What tells a file from another that later took its name: a file made anew has another
// inode, one written over has another size or time.
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Of the plain file at path, a link not followed; none for anything else.
std::optional<FileIdentity> fileIdentity(const QString& path);
// The same for the file `name` in the folder open at `folder` (os/place.h).
std::optional<FileIdentity> fileIdentity(int folder, const QByteArray& name);

// The SHA-256 of the file's bytes, in lower-case hex; empty when it cannot be read whole.
QByteArray sha256Hex(const QString& path);
// The same of the file open at fd, read from its start; its offset stays where it was.
QByteArray sha256Hex(int fd);

}  // namespace os
