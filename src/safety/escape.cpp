/*
 * Identifies an archive by its canonical path, size, modification time in milliseconds and SHA-256
 * checksum, and keeps such identities in two text files in the program folder. One file holds the
 * single record for a resumed run; the other holds a list of records, one for each backup written.
 * Records are key=value lines written by recordText and read back by parseRecord, and the list
 * separates records with an empty line. Checks open the archive once, read-only, and identify the
 * bytes behind that descriptor. keptBackup trusts size and time alone, while writtenBackup also
 * compares the checksum of the open file.
 */
#include "safety/escape.h"

#include "common/state.h"

#include "os/files.h"
#include "os/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace vqm {
namespace {

// The single resume record: saveEscapeRecord replaces it whole and forgetEscapeRecord removes it.
QString recordFile() { return g().strAppPath + QStringLiteral("/VqmEscape.txt"); }

}  // namespace

std::optional<EscapeArchive> identifyEscape(const QString& archive, int fd) {
  struct stat st {};
  // Only a regular file gets an identity, and the stat is of the open descriptor, so size and time
  // describe the same bytes that are hashed below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  EscapeArchive e;
  e.path = QFileInfo(os::findExisting(archive)).canonicalFilePath();
  e.size = st.st_size;
  // Seconds and nanoseconds become whole milliseconds, e.g. 12 s and 345678901 ns give 12345, the
  // unit stillThere compares with QFileInfo's time.
  e.modified = qint64{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000;
  e.sha256 = os::sha256Hex(fd);
  // An unresolvable path or an empty checksum both mean the archive cannot be identified.
  if (e.path.isEmpty() || e.sha256.isEmpty()) return std::nullopt;
  return e;
}

namespace {

// What fn finds of the plain file at the archive's path, opened once.
std::optional<EscapeArchive> ofOpenArchive(
    const QString& archive,
    const std::function<std::optional<EscapeArchive>(const QString&, int)>& fn) {
  const QString found = os::findExisting(archive);
  if (found.isEmpty() || !QFileInfo(found).isFile()) return std::nullopt;
  // Not held up by a pipe put in the archive's place.
  const int fd = ::open(QFile::encodeName(found).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // fn receives the path findExisting resolved, so the canonical path in the identity is that of
  // the file actually opened.
  std::optional<EscapeArchive> e = fn(found, fd);
  ::close(fd);
  return e;
}

}  // namespace

std::optional<EscapeArchive> identifyEscape(const QString& archive) {
  return ofOpenArchive(archive,
                       [](const QString& found, int fd) { return identifyEscape(found, fd); });
}

bool sameEscape(const std::optional<EscapeArchive>& now, const EscapeArchive& kept) {
  return now && now->path.compare(kept.path, Qt::CaseInsensitive) == 0 && now->size == kept.size &&
         now->modified == kept.modified && now->sha256 == kept.sha256;
}

namespace {

QByteArray recordText(const EscapeArchive& escape) {
  QByteArray text = "path=" + escape.path.toUtf8() + "\nsize=" + QByteArray::number(escape.size) +
                    "\nmodified=" + QByteArray::number(escape.modified) +
                    "\nsha256=" + escape.sha256 + "\n";
  // operation is written only when one is kept, so a record without it parses back to -1.
  if (escape.operation >= 0) text += "operation=" + QByteArray::number(escape.operation) + "\n";
  for (const QString& file : escape.paths) text += "file=" + file.toUtf8() + "\n";
  for (const QString& real : escape.realPaths) text += "real=" + real.toUtf8() + "\n";
  return text;
}

std::optional<EscapeArchive> parseRecord(const QByteArray& bytes) {
  EscapeArchive e;
  int fields = 0;
  for (const QByteArray& line : bytes.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1);
    bool ok = true;
    if (key == "path") {
      e.path = QString::fromUtf8(value);
    } else if (key == "size") {
      e.size = value.toLongLong(&ok);
    } else if (key == "modified") {
      e.modified = value.toLongLong(&ok);
    } else if (key == "sha256") {
      e.sha256 = value;
    } else if (key == "file") {
      e.paths << QString::fromUtf8(value);
      // file, real and operation lines may repeat or be absent; they do not count toward the
      // required fields.
      continue;
    } else if (key == "real") {
      e.realPaths << QString::fromUtf8(value);
      continue;
    } else if (key == "operation") {
      // A record without it (or with a bad one) names no operation.
      e.operation = value.toInt(&ok);
      if (!ok) e.operation = -1;
      continue;
    } else {
      continue;
    }
    // A non-numeric size or time rejects the whole record rather than leaving a zero.
    if (!ok) return std::nullopt;
    ++fields;
  }
  // Exactly four counted fields are needed: a missing path, size, modified or sha256 line, or a
  // repeated one (two path lines give 5), rejects the record.
  if (fields != 4 || e.path.isEmpty() || e.sha256.isEmpty()) return std::nullopt;
  return e;
}

}  // namespace

bool saveEscapeRecord(const EscapeArchive& escape) {
  return os::writeFileAtomic(recordFile(), recordText(escape)).ok();
}

std::optional<EscapeArchive> loadEscapeRecord() {
  QByteArray bytes;
  if (!os::readWholeFile(recordFile(), &bytes).ok()) return std::nullopt;
  return parseRecord(bytes);
}

// E.g. "a|b|" splits to a, b and an empty piece; dropping the last piece and any empty ones leaves
// a and b, and "" gives an empty list.
QStringList escapePaths(const QString& list) {
  QStringList paths = list.split(QLatin1Char('|'));
  paths.removeLast();  // what follows the last "|" is no path
  paths.removeAll(QString());
  return paths;
}

void forgetEscapeRecord() { QFile::remove(recordFile()); }

namespace {

QString backupsFile() { return g().strAppPath + QStringLiteral("/VqmBackups.txt"); }

// The kept records, one after another, each ended by an empty line.
std::vector<EscapeArchive> keptBackups() {
  QByteArray bytes;
  if (!os::readWholeFile(backupsFile(), &bytes).ok()) return {};
  std::vector<EscapeArchive> kept;
  qsizetype from = 0;
  while (from < bytes.size()) {
    // Each record's text ends with a newline and recordBackup appends another, so a blank line
    // ends a record; a record that fails to parse is skipped, not the whole list.
    qsizetype end = bytes.indexOf("\n\n", from);
    if (end < 0) end = bytes.size();
    if (std::optional<EscapeArchive> e = parseRecord(bytes.mid(from, end - from))) {
      kept.push_back(std::move(*e));
    }
    // Steps past the separator; at the end of the bytes this passes size and ends the loop.
    from = end + 2;
  }
  return kept;
}

bool samePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Still there as written, as far as a look at the file tells without reading it.
bool stillThere(const EscapeArchive& e) {
  const QFileInfo info(e.path);
  return info.isFile() && info.size() == e.size &&
         info.lastModified().toMSecsSinceEpoch() == e.modified;
}

QString canonicalArchive(const QString& archive) {
  const QString found = os::findExisting(archive);
  return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

}  // namespace

bool recordBackup(const EscapeArchive& archive) {
  QByteArray text;
  for (const EscapeArchive& e : keptBackups()) {
    // Drops any record for the same path (case-insensitive) and any whose file has gone or changed
    // size or time, so each path keeps at most one record.
    if (!samePath(e.path, archive.path) && stillThere(e)) text += recordText(e) + "\n";
  }
  text += recordText(archive) + "\n";
  // The whole list is rewritten at once, so a failed write leaves the previous list in place.
  return os::writeFileAtomic(backupsFile(), text).ok();
}

std::optional<EscapeArchive> keptBackup(const QString& archive) {
  const QString path = canonicalArchive(archive);
  if (path.isEmpty()) return std::nullopt;
  for (EscapeArchive& e : keptBackups()) {
    if (samePath(e.path, path)) {
      // Since a path has at most one record, a stale match ends the search instead of looking
      // further.
      if (!stillThere(e)) break;
      return std::move(e);
    }
  }
  return std::nullopt;
}

std::optional<EscapeArchive> writtenBackup(const QString& archive, int fd) {
  std::optional<EscapeArchive> kept = keptBackup(archive);
  // Beyond size and time, the checksum read from the open descriptor must match the kept one.
  if (!kept || !sameEscape(identifyEscape(archive, fd), *kept)) return std::nullopt;
  return kept;
}

std::optional<EscapeArchive> writtenBackup(const QString& archive) {
  return ofOpenArchive(archive,
                       [](const QString& found, int fd) { return writtenBackup(found, fd); });
}

}  // namespace vqm
