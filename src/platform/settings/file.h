#pragma once

// One settings file: sections of key = value texts, as the old registry kept them.
//
// Format (UTF-8 text, LF line ends, stable order so that files diff well):
//
//   # comment lines begin with '#' or ';' (they are not kept when a program rewrites the file)
//   [Section]
//   key=value
//
// Nothing is trimmed: a key runs from the start of the line to the first '=' that is not
// escaped, the value from there to the end of the line. A backslash escapes what would
// otherwise break the layout: "\\" backslash, "\n" LF, "\r" CR, "\t" tab, "\xHH" any other
// control character; "\=" in keys, "\]" in section names, and "\[", "\#", "\;" at the start
// of a key; any other backslash stands for itself. Section names and keys compare
// case-insensitively, as the registry's did; the spelling first written is kept. Sections and keys
// stay in the order they were first written. A section that appears twice is read as one; of a key
// that appears twice within it, the later line wins.
//
// Every read parses the file as it is now, so a value another program has just written is
// seen. Every write takes the lock file beside it (<file>.lock), reads the file again inside
// the lock, changes only the one value and replaces the file atomically, so two programs
// writing different keys at the same time lose neither.

#include "text/error.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace settings {

// The old runtime's error numbers, under which the tool reports a failed setting.
enum ErrorNumber : int {
  kErrInvalidCall = 5,
  kErrDiskFull = 61,
  kErrPermission = 70,
  kErrPathAccess = 75,
};

// Raised by a write that fails, and by a protected file that others can read.
class Error : public text::RuntimeError {
 public:
  using text::RuntimeError::RuntimeError;
};

using Entries = std::vector<std::pair<QString, QString>>;

struct Section {
  QString name;
  Entries entries;
};

using Contents = std::vector<Section>;

Contents parse(const QString& text);
QString serialize(const Contents& contents);

enum class Protection {
  // Machine-wide: others must read it. A new file gets the process's default mode, a file that
  // exists keeps its own.
  Normal,
  // A user's own settings (the suite's PIN among them): every write leaves the file readable
  // and writable by its owner only (0600), and missing folders are created for the owner alone
  // (0700). A file that others can read is still read (it becomes the owner's at its next write).
  Private,
  // Holds secrets: written readable and writable by its owner only (0600), in a folder the
  // caller provides; a file that its group or others can read or write is refused, since its
  // secrets may already be out.
  OwnerOnly,
};

// How a caller reads a stored value: the value it takes it to be, or nothing when it counts
// the value as missing.
using ReadRule = std::function<std::optional<QString>(const QString& stored)>;

class SettingsFile {
 public:
  explicit SettingsFile(QString path, Protection protection = Protection::Normal);

  const QString& path() const { return path_; }

  // The value as the file holds it now; nothing when the file, the section or the key is
  // missing or the file cannot be read. A protected file that others can read raises, and so
  // does a file that the system refuses this process (text::refusalText).
  std::optional<QString> value(const QString& section, const QString& key) const;
  Entries section(const QString& section) const;

  // The value as rule reads it. When the key is missing, or rule counts its value as missing,
  // def is written in its place and returned. The check and the write are one step under the
  // lock, so a value another program writes in the meantime is found and kept, never
  // overwritten. Raises Error when def cannot be written.
  QString valueOrSetDefault(const QString& section, const QString& key, const QString& def,
                            const ReadRule& rule);

  // Raise Error when the change cannot be made; the file is then as it was.
  void setValue(const QString& section, const QString& key, const QString& value);
  // Removes one key, or the whole section when key is empty; false when it was not there.
  bool remove(const QString& section, const QString& key);

 private:
  Contents read() const;
  template <typename Change>
  bool modify(Change change);
  void checkProtection() const;
  void removeLeftTemporaries() const;
  void write(const Contents& contents) const;

  QString path_;
  Protection protection_;
};

}  // namespace settings
