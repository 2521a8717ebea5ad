#include "lha/lha.h"

#include "lha/crc16.h"
#include "lha/header.h"
#include "lha/io.h"
#include "lha/lh5_encoder.h"
#include "lha/reader.h"
#include "lha/renamed_header.h"
#include "os/dbfiles.h"
#include "os/files.h"
#include "os/folder.h"
#include "os/journal.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "text/cp932.h"
#include "text/error.h"
#include "text/escape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

namespace lha {
namespace {

using detail::ArchiveReader;
using detail::AtomicOutput;
using detail::InputFile;

constexpr int64_t kLimit = int64_t{1} << 32;  // sizes are 32-bit fields
constexpr size_t kTrialBytes = size_t{256} << 10;

// Names are compared as stored: ASCII letters in any case, and the characters CP932 stores
// alike (U+301C and U+FF5E, ...) as one.
QChar fold(QChar c) { return text::storedNameFold(c); }

bool sameName(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// '*' and '?' over UTF-16 units, names folded.
bool wildcard(const QString& pattern, const QString& name) {
  qsizetype p = 0, n = 0, star = -1, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star >= 0) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

QString existingOrGiven(const QString& path) {
  const QString found = os::findExisting(path);
  return found.isEmpty() ? path : found;
}

// A file to be packed, as its name holds it: a database as last committed, or not at all
// (os/journal.h).
QString packedFile(const QString& file) {
  const QString found = existingOrGiven(file);
  QString refused;
  if (const int err = os::playBackJournal(found, &refused); err != 0) {
    if (!refused.isEmpty()) throw Error(ErrorKind::Refused, text::refusalText(refused));
    throw Error(ErrorKind::Journal, os::journalFailureText(found, err));
  }
  return found;
}

[[noreturn]] void tooLarge(const QString& path) {
  throw Error(ErrorKind::TooLarge,
              QStringLiteral("ﾌｧｲﾙ[%1]は4GB以上あるため圧縮できません。").arg(path));
}

// The name as CP932 bytes that LHA tools read as one file name.
QByteArray entryName(const QString& name) {
  bool ok = false;
  const QByteArray b = text::toCp932(name, &ok);
  if (!ok || b.isEmpty() || b == "." || b == ".." || detail::hasSeparator(b)) {
    throw Error(ErrorKind::BadName,
                QStringLiteral("ﾌｧｲﾙ名[%1]はLHa圧縮ﾌｧｲﾙに格納できません。").arg(name));
  }
  return b;
}

uint32_t unixTimeOf(int64_t seconds) {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(seconds, 0, std::numeric_limits<uint32_t>::max()));
}

// Stores the file as it is now: -lh0-. With `goOn`, gives up (false) where it says no.
bool store(InputFile& in, AtomicOutput& out, detail::Crc16& crc, int64_t& total,
           const AtomicOutput::Inspector& goOn = {}) {
  total = in.size();
  if (total >= kLimit) tooLarge(in.path());
  crc = {};
  return out.copyFrom(in, 0, total, &crc, goOn);
}

// Reads up to size bytes, fewer only at the end of the file.
size_t readFull(InputFile& in, uint8_t* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t n = in.read(buf + got, size - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

enum class Coded { Smaller, NotSmaller, TrialNotSmaller };

// Codes the file from its start as -lh5-. With `trial`, stops after the first kTrialBytes
// when they did not get smaller.
Coded compress(InputFile& in, AtomicOutput& out, detail::Crc16& crc, int64_t& total, bool trial) {
  const int64_t dataAt = out.pos();
  in.rewind();
  crc = {};
  total = 0;
  detail::Lh5Encoder encoder([&](const uint8_t* d, size_t n) { out.write(d, n); });
  std::vector<uint8_t> buf(kTrialBytes);
  size_t n = readFull(in, buf.data(), buf.size());
  if (n == 0) return Coded::NotSmaller;  // an empty file
  auto feed = [&](size_t k) {
    total += static_cast<int64_t>(k);
    if (total >= kLimit) tooLarge(in.path());
    crc.update(buf.data(), k);
    encoder.write(buf.data(), k);
  };
  feed(n);
  if (trial && n == buf.size()) {
    encoder.endBlock();
    if (encoder.bytesOut() >= encoder.bytesIn()) return Coded::TrialNotSmaller;
  }
  while ((n = in.read(buf.data(), buf.size())) > 0) feed(n);
  encoder.finish();
  return out.pos() - dataAt < total ? Coded::Smaller : Coded::NotSmaller;
}

// Appends one entry holding the file: -lh5-, or -lh0- when compression does not pay. When
// the first part of the file does not compress (encrypted databases), the file is stored
// while the rest is probed; a part that would compress (a database with text after its
// first pages) has the whole file compressed after all.
void writeEntry(AtomicOutput& out, InputFile& in, const QByteArray& name) {
  out.holds(in);
  detail::NewHeader h;
  h.method = "-lh5-";
  h.unixTime = unixTimeOf(in.modifiedTime());
  h.name = name;
  const int64_t headerAt = out.pos();
  const QByteArray placeholder = detail::level2Header(h);  // same length as the final one
  out.write(placeholder.constData(), static_cast<size_t>(placeholder.size()));
  const int64_t dataAt = out.pos();

  detail::Crc16 crc;
  int64_t total = 0;
  Coded coded = compress(in, out, crc, total, true);
  bool stored = false;
  if (coded == Coded::TrialNotSmaller) {
    out.truncate(dataAt);
    int64_t probed = 0;
    stored = store(in, out, crc, total, [&](const uint8_t* d, size_t n) {
      // The trial has judged the first bytes already.
      const auto skip = static_cast<size_t>(
          std::clamp<int64_t>(static_cast<int64_t>(kTrialBytes) - probed, 0, n));
      probed += static_cast<int64_t>(n);
      return !detail::looksCompressible(d + skip, n - skip);
    });
    if (!stored) {
      out.truncate(dataAt);
      coded = compress(in, out, crc, total, false);
    }
  }
  if (!stored && coded != Coded::Smaller) {
    out.truncate(dataAt);
    stored = store(in, out, crc, total);
  }
  if (stored) h.method = "-lh0-";
  h.compressedSize = static_cast<uint32_t>(out.pos() - dataAt);
  h.originalSize = static_cast<uint32_t>(total);
  h.crc = crc.value();
  out.writeAt(headerAt, detail::level2Header(h));
}

void endArchive(AtomicOutput& out) {
  const char end = 0;
  out.write(&end, 1);
}

// An entry that extraction writes: where it stands in the archive, the file it replaces or
// creates, and the file its data went to first.
struct Planned {
  int index = 0;
  QString target;
  QString written;
};

[[noreturn]] void refuse(const QString& path, const Entry& e) {
  const QString name = text::escapeLine(e.name);
  if (e.kind != EntryKind::Link && name != e.name) {
    throw Error(ErrorKind::Refused,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]は名前に制御文字を含むため展開しません。")
                    .arg(path, name));
  }
  throw Error(
      ErrorKind::Refused,
      QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]は展開先の外を指すため展開しません。").arg(path, name));
}

// Every entry that matches, checked by its header before anything is written: links and
// names that leave the folder are refused, and so are places that are no writable file. An
// entry whose file name another one before it has too takes that one's place, as its file
// would overwrite the other's.
std::vector<Planned> plan(const QString& path, const QString& dir, const QString& pattern) {
  ArchiveReader reader(path);
  std::vector<Planned> planned;
  for (int i = 0; reader.next(); ++i) {
    const Entry& e = reader.entry();
    if (!pattern.isEmpty() && !matches(pattern, e)) continue;
    if (e.kind == EntryKind::Directory) continue;
    if (e.kind == EntryKind::Link || !e.safeName) refuse(path, e);
    QString target = os::resolvePath(QDir(dir).filePath(e.fileName()));
    const QFileInfo info(target);
    if (info.isSymLink() || info.isDir()) {
      throw Error(ErrorKind::Refused,
                  QStringLiteral("ﾌｧｲﾙ[%1]はﾌｧｲﾙでないため上書きしません。").arg(target));
    }
    if (info.exists() && !info.isWritable()) {
      throw Error(ErrorKind::Io,
                  QStringLiteral("ﾌｧｲﾙ[%1]に書き込めません。(読み取り専用)").arg(target));
    }
    const auto same = std::find_if(planned.begin(), planned.end(), [&](const Planned& p) {
      return sameName(QFileInfo(p.target).fileName(), info.fileName());
    });
    if (same != planned.end()) {
      target = same->target;
      planned.erase(same);
    }
    planned.push_back({i, target, QString()});
  }
  return planned;
}

// Gives the file, at its name or open at fd, the entry's time (0: the header has none).
void setTime(const QString& file, uint32_t unixTime) {
  if (unixTime == 0) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixTime), 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
}

void setTime(int fd, uint32_t unixTime) {
  if (unixTime == 0) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixTime), 0}};
  ::futimens(fd, times);
}

// Decodes the reader's entry into the file, which is replaced only when its length and CRC
// are right, and gives it the entry's time.
void writeData(ArchiveReader& reader, const QString& file) {
  AtomicOutput out(file);
  reader.readData([&](const uint8_t* d, size_t n) { out.write(d, n); });
  out.commit();
  setTime(file, reader.unixTime());
}

// Moves a decoded file out of the staging folder into its place in the folder that the staging
// folder was made in, both as they were judged and held, with the owner and permissions of the
// file it replaces.
void place(const os::StagingFolder& staging, const Planned& p) {
  const QByteArray from = QFile::encodeName(QFileInfo(p.written).fileName());
  const QByteArray to = QFile::encodeName(QFileInfo(p.target).fileName());
  const int fd = ::openat(staging.folder(), from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) detail::throwIo(p.target, QStringLiteral("に書き込めません。"), errno);
  os::settleOwnership(fd, staging.parent(), to);
  const int err =
      os::placeWhole(fd, staging.folder(), from, staging.parent(), to, os::Existing::Replaced);
  ::close(fd);
  if (err != 0) detail::throwIo(p.target, QStringLiteral("に書き込めません。"), err);
}

}  // namespace

Error::Error(ErrorKind kind, QString message)
    : kind_(kind), message_(std::move(message)), utf8_(message_.toStdString()) {}

QString Entry::fileName() const { return name.section(u'/', -1); }

bool matches(const QString& pattern, const Entry& entry) {
  if (pattern.isEmpty()) return true;
  const QString subject = pattern.contains(u'/') ? entry.name : entry.fileName();
  if (wildcard(pattern, subject)) return true;
  return pattern.endsWith(QLatin1String(".*")) && wildcard(pattern.chopped(2), subject);
}

std::vector<Entry> list(const QString& archive) {
  ArchiveReader reader(existingOrGiven(archive));
  std::vector<Entry> entries;
  while (reader.next()) entries.push_back(reader.entry());
  return entries;
}

void check(const QString& archive, CheckLevel level) {
  ArchiveReader reader(existingOrGiven(archive));
  while (reader.next()) {
    if (level == CheckLevel::Data) reader.readData([](const uint8_t*, size_t) {});
  }
}

void addFile(const QString& archive, const QString& file) {
  InputFile in(packedFile(file));
  if (in.size() >= kLimit) tooLarge(in.path());
  const QByteArray name = entryName(QFileInfo(in.path()).fileName());
  const QString target = os::resolvePath(archive);

  const QString bareName = text::fromCp932(name);

  AtomicOutput out(target);
  if (QFileInfo::exists(target)) {
    ArchiveReader old(target);
    out.holds(old.file());
    bool first = true;
    while (old.next()) {
      if (first && old.headerOffset() > 0) out.copyFrom(old.file(), 0, old.headerOffset());
      first = false;
      if (sameName(old.entry().name, bareName)) continue;
      out.copyFrom(old.file(), old.headerOffset(), old.endOffset() - old.headerOffset());
    }
  }
  writeEntry(out, in, name);
  endArchive(out);
  out.commit();
}

void renameEntry(const QString& archive, const QString& name, const QString& newName) {
  const QByteArray newBytes = entryName(newName);
  const QString path = existingOrGiven(archive);
  const std::vector<Entry> entries = list(path);
  const auto target = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return sameName(e.name, name); });
  if (target == entries.end()) {
    throw Error(
        ErrorKind::NotFound,
        QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の中にﾌｧｲﾙ[%2]は格納されていません。").arg(path, name));
  }
  // The entry keeps its folder; only the last part of its name changes.
  const QString renamed = target->name.left(target->name.lastIndexOf(u'/') + 1) + newName;
  for (auto e = entries.begin(); e != entries.end(); ++e) {
    if (e != target && sameName(e->name, renamed)) {
      throw Error(
          ErrorKind::Exists,
          QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]には既に[%2]が格納されています。").arg(path, newName));
    }
  }

  const auto index = target - entries.begin();
  ArchiveReader reader(path);
  AtomicOutput out(path);
  for (qsizetype i = 0; reader.next(); ++i) {
    if (i == 0 && reader.headerOffset() > 0) out.copyFrom(reader.file(), 0, reader.headerOffset());
    if (i != index) {
      out.copyFrom(reader.file(), reader.headerOffset(),
                   reader.endOffset() - reader.headerOffset());
      continue;
    }
    QByteArray raw(reader.dataOffset() - reader.headerOffset(), Qt::Uninitialized);
    if (!reader.file().readAt(raw.data(), static_cast<size_t>(raw.size()), reader.headerOffset())) {
      throw Error(ErrorKind::Damaged,
                  QStringLiteral("ﾌｧｲﾙ[%1]は読み込み中に短くなりました。").arg(path));
    }
    const QByteArray header = detail::renamedHeader(raw, newBytes, path);
    out.write(header.constData(), static_cast<size_t>(header.size()));
    out.copyFrom(reader.file(), reader.dataOffset(), reader.endOffset() - reader.dataOffset());
  }
  endArchive(out);
  out.commit();
}

int extract(const QString& archive, const QString& folder, const QString& pattern) {
  const QString path = existingOrGiven(archive);
  const QString dir = os::resolvePath(folder);
  if (!QFileInfo(dir).isDir() && !os::makeFolders(dir)) {
    throw Error(ErrorKind::Io, QStringLiteral("ﾌｫﾙﾀﾞ[%1]を作成できません。").arg(dir));
  }
  std::vector<Planned> planned = plan(path, dir, pattern);
  if (planned.empty()) {
    throw Error(ErrorKind::NotFound,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の中にﾌｧｲﾙ[%2]は格納されていません。")
                    .arg(path, pattern.isEmpty() ? QStringLiteral("*.*") : pattern));
  }
  // One file is replaced whole by its own writer. Several wait, decoded, in a folder beside
  // their places until the last one has passed its CRC check, so that a failure leaves the
  // target folder as it was.
  std::optional<os::StagingFolder> staging;
  if (planned.size() > 1) {
    staging.emplace(dir, os::Staging::Extraction);
    if (!staging->refusedLink().isEmpty()) throw Error(ErrorKind::Io, staging->errorString());
    if (!staging->isValid()) {
      throw Error(
          ErrorKind::Io,
          QStringLiteral("ﾌｫﾙﾀﾞ[%1]に書き込めません。(%2)").arg(dir, staging->errorString()));
    }
  }
  ArchiveReader reader(path);
  size_t next = 0;
  for (int i = 0; next < planned.size() && reader.next(); ++i) {
    if (i != planned[next].index) continue;
    Planned& p = planned[next++];
    p.written = staging ? staging->filePath(QString::number(next)) : p.target;
    writeData(reader, p.written);
  }
  if (next < planned.size()) {
    throw Error(ErrorKind::Damaged,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]は展開中に変わりました。").arg(path));
  }
  if (staging) {
    for (const Planned& p : planned) place(*staging, p);
  }
  return static_cast<int>(planned.size());
}

}  // namespace lha

namespace lha {

struct ArchiveWriter::Output {
  Output(const QString& archive, const QString& temporary) : out(archive, temporary) {}
  explicit Output(const QString& archive) : out(archive) {}
  AtomicOutput out;
};

ArchiveWriter::ArchiveWriter(const QString& archive, const QString& temporary)
    : out_(std::make_unique<Output>(os::resolvePath(archive), temporary)) {}

ArchiveWriter::ArchiveWriter(const QString& archive)
    : out_(std::make_unique<Output>(os::resolvePath(archive))) {}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::add(const QString& file, const QString& name) {
  InputFile in(packedFile(file));
  if (in.size() >= kLimit) tooLarge(in.path());
  writeEntry(out_->out, in, entryName(name));
}

void ArchiveWriter::commit() {
  endArchive(out_->out);
  out_->out.commit();
}

struct Unpacker::Reader {
  explicit Reader(const InputFile& file) : reader(file) {}
  ArchiveReader reader;
  bool atEntry = false;  // reader stands on an entry not yet decoded
};

Unpacker::Unpacker(const QString& archive)
    : path_(existingOrGiven(archive)),
      file_(std::make_unique<InputFile>(path_)),
      reader_(std::make_unique<Reader>(*file_)) {}

Unpacker::~Unpacker() = default;

int Unpacker::descriptor() const { return file_->fd(); }

const Entry& Unpacker::find(const QString& name) {
  auto isIt = [&] {
    const Entry& e = reader_->reader.entry();
    return e.kind == EntryKind::File && e.safeName && sameName(e.fileName(), name);
  };
  if (reader_->atEntry && isIt()) return reader_->reader.entry();
  // On from here, then once more from the start for an entry asked out of order.
  for (int pass = 0; pass < 2; ++pass) {
    while (reader_->reader.next()) {
      reader_->atEntry = true;
      if (isIt()) return reader_->reader.entry();
    }
    reader_ = std::make_unique<Reader>(*file_);
  }
  throw Error(
      ErrorKind::NotFound,
      QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の中にﾌｧｲﾙ[%2]は格納されていません。").arg(path_, name));
}

void Unpacker::decode(const QString& name,
                      const std::function<void(const uint8_t*, size_t)>& sink) {
  find(name);
  reader_->atEntry = false;
  reader_->reader.readData(sink);
}

void Unpacker::unpack(const QString& name, const QString& file) {
  AtomicOutput out(file, file);
  decode(name, [&](const uint8_t* d, size_t n) { out.write(d, n); });
  out.commit();
  setTime(file, reader_->reader.unixTime());
}

void Unpacker::unpackInto(const QString& name, os::AtomicFile& file) {
  decode(name, [&](const uint8_t* d, size_t n) {
    const os::FileResult r = file.write(reinterpret_cast<const char*>(d), static_cast<qint64>(n));
    if (!r.ok()) detail::saveFileFailed(file.place().path(), r);
  });
  setTime(file.handle(), reader_->reader.unixTime());
}

QByteArray Unpacker::read(const QString& name, qint64 maxBytes) {
  if (find(name).originalSize > maxBytes) {
    throw Error(ErrorKind::TooLarge,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]は大きすぎます。").arg(path_, name));
  }
  QByteArray bytes;
  decode(name, [&](const uint8_t* d, size_t n) {
    bytes.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
  });
  return bytes;
}

}  // namespace lha
