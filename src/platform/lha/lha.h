#pragma once

// LHA archives as the tool uses them: list and check them, add a file under its bare name,
// rename an entry, extract entries flat into a folder. Reading goes through liblhasa (headers
// of levels 0 to 3, every method it decodes), except that -lh4- to -lh7- data is decoded by
// our own table-driven decoder, several times faster than liblhasa's; writing uses our own
// -lh5- encoder and level-2 headers. Every operation that fails throws lha::Error with a
// message for the user.

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os {
class AtomicFile;
}

namespace lha {

namespace detail {
class InputFile;
}

enum class ErrorKind {
  Io,           // a file could not be opened, read or written
  DiskFull,     // a write stopped: the disk, a quota or a size limit is full
  NotArchive,   // no LHA header where the archive should start
  Damaged,      // a header or the data is broken, or the archive is cut short
  Crc,          // the data decodes but its CRC or length differs from the header's
  Unsupported,  // a method no decoder here knows, or a header liblhasa does not read
  TooLarge,     // 4 GiB or more
  BadName,      // a name CP932 cannot hold, or one that is no bare file name
  Refused,      // a link, or a name with no file name at its end or with a control character
  NotFound,     // no entry of that name or pattern
  Exists,       // a rename onto the name of another entry
  Journal,      // a database's journal that could not be played back (os/journal.h)
  BadCommand,   // a command line of a form the tool does not use
};

class Error : public std::exception {
 public:
  Error(ErrorKind kind, QString message);
  ErrorKind kind() const { return kind_; }
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  ErrorKind kind_;
  QString message_;
  std::string utf8_;
};

enum class EntryKind { File, Directory, Link };

// What a header says about one entry.
struct Entry {
  QString name;    // the stored path, '/' between its parts, decoded from CP932
  QString method;  // "-lh5-", "-lh0-", ...
  uint32_t originalSize = 0;
  uint32_t compressedSize = 0;
  uint16_t crc = 0;       // CRC-16 of the original data
  uint8_t attribute = 0;  // MS-DOS attribute bits
  uint16_t dosDate = 0;   // local date and time as MS-DOS words
  uint16_t dosTime = 0;
  uint8_t osType = 0;
  int headerLevel = 0;
  EntryKind kind = EntryKind::File;
  // Its last part names a file (not empty, "." or ".."), and no control character
  // (U+0000-U+001F, U+007F) is in it: a terminal would take those for commands.
  bool safeName = true;

  // The last part of the name: what extraction writes and what patterns match.
  QString fileName() const;
};

enum class CheckLevel {
  Headers,  // every header reads and every entry lies inside the file
  Data,     // and every entry decodes to its length and CRC
};

// The entries in archive order.
std::vector<Entry> list(const QString& archive);

// Throws what is wrong with the archive.
void check(const QString& archive, CheckLevel level);

// Names are looked up as the old platform did: ASCII letters in any case, and characters that
// CP932 stores alike (U+301C and U+FF5E, ...) taken for one another (text::cp932Form).

// Adds the file under its bare name, replacing entries of that name; creates the archive when
// it does not exist. The source is never deleted.
void addFile(const QString& archive, const QString& file);

// Gives the first entry called `name` the name `newName` in place of the last part of its
// name; the rest of its header (folder, attributes, time, extended headers) stays.
void renameEntry(const QString& archive, const QString& name, const QString& newName);

// Writes the entries whose names match `pattern` into `folder` under their file names,
// replacing files of those names; "" or "*.*" takes every file entry. All of them or none:
// every header is checked before a file is written, and the files appear only when every
// entry has decoded with its CRC. Returns how many files were written; no matching file
// entry is an error.
int extract(const QString& archive, const QString& folder, const QString& pattern = QString());

// A new archive written in one pass, entry after entry, under the one name `temporary` beside
// it (a writer killed midway leaves that file, which the next writer takes over); it replaces
// the archive only at commit(). Without commit() the archive stays as it was.
class ArchiveWriter {
 public:
  ArchiveWriter(const QString& archive, const QString& temporary);
  // The same under no name of its own: a writer killed midway leaves nothing to take over.
  explicit ArchiveWriter(const QString& archive);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Appends the file under the entry name `name` (a bare file name that CP932 holds).
  void add(const QString& file, const QString& name);
  void commit();

 private:
  struct Output;
  std::unique_ptr<Output> out_;
};

// Reads named entries of one archive, each checked by its length and CRC. Entries asked for
// in archive order cost one pass over the archive. The archive is opened once: every entry
// comes from the file that was at its path then, whatever is renamed there since.
class Unpacker {
 public:
  explicit Unpacker(const QString& archive);
  ~Unpacker();
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // The open archive, so that a check reads the very bytes that are unpacked.
  int descriptor() const;

  // The header of the first file entry called `name`.
  const Entry& find(const QString& name);
  // Decodes that entry into `file`, written whole and synced, with the entry's time; a
  // failure removes what was written.
  void unpack(const QString& name, const QString& file);
  // Decodes that entry into `file`, which the caller opened and puts in its place, and gives
  // it the entry's time; a failure to write drops the file.
  void unpackInto(const QString& name, os::AtomicFile& file);
  // Its data in memory; larger than maxBytes throws.
  QByteArray read(const QString& name, qint64 maxBytes);

 private:
  struct Reader;
  void decode(const QString& name, const std::function<void(const uint8_t*, size_t)>& sink);
  QString path_;
  std::unique_ptr<detail::InputFile> file_;
  std::unique_ptr<Reader> reader_;
};

// Wildcards as the old platform matched them: '*' any run, '?' one character, names looked
// up as above, and "x.*" also matching "x" (so "*.*" matches every name). A pattern without
// '/' is matched against the file name, otherwise against the whole stored name; "" matches
// every entry.
bool matches(const QString& pattern, const Entry& entry);

}  // namespace lha
