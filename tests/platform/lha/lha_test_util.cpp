/*
 * Builds LHA archives byte by byte for the tests, so headers of each level and chosen field values
 * can be written directly. It also gives seeded sample data, file helpers that work on raw byte
 * names, a CRC-16, MS-DOS time packing and a runner for outside tools. rawArchive drives header().
 * header() lays out the common fields, the name and the CRC, and for levels 1 to 3 the chain of
 * extended headers. Level 2 entries are built twice so a header CRC can be written over the
 * finished bytes. Multi-byte fields are little-endian through put16, put32 and set16.
 */
#include "lha_test_util.h"

#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace lhatest {
namespace {

void put16(QByteArray& b, uint32_t v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>((v >> 8) & 0xFF));
}

void put32(QByteArray& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

void set16(QByteArray& b, qsizetype at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The chain of extended headers: each one's size, then its type and data; a zero size ends it.
QByteArray chain(const RawEntry& e, int sizeField) {
  // Caller extensions come first, then the name (type 0x01) for level 2 and up, then the directory
  // (0x02).
  std::vector<RawEntry::Ext> exts = e.extensions;
  if (e.level >= 2) exts.push_back({0x01, e.name});
  if (!e.dir.isEmpty()) exts.push_back({0x02, e.dir});
  QByteArray b;
  for (const RawEntry::Ext& x : exts) {
    // The size counts its own field, the type byte and the data: a 2-byte field with a 5-byte name
    // gives 8.
    const uint32_t size = static_cast<uint32_t>(sizeField + 1 + x.data.size());
    sizeField == 4 ? put32(b, size) : put16(b, size);
    b.append(static_cast<char>(x.type));
    b.append(x.data);
  }
  sizeField == 4 ? put32(b, 0) : put16(b, 0);
  return b;
}

QByteArray common(const RawEntry& e, uint32_t compressed) {
  QByteArray b;
  b.append(e.method.left(5));
  put32(b, compressed);
  // UINT32_MAX means the data length is used.
  put32(b, e.originalSize == UINT32_MAX ? static_cast<uint32_t>(e.data.size()) : e.originalSize);
  put32(b, e.time);
  b.append(static_cast<char>(e.attribute));
  b.append(static_cast<char>(e.level));
  return b;
}

QByteArray header(const RawEntry& e) {
  // A crc of 0 means "compute it", so a stored CRC of 0 cannot be requested.
  const uint16_t crc = e.crc != 0 ? e.crc : crc16(e.data);
  const uint32_t size = static_cast<uint32_t>(e.data.size());
  QByteArray h;
  if (e.level <= 1) {
    QByteArray body = common(e, size);
    body.append(static_cast<char>(e.name.size()));
    body.append(e.name);
    put16(body, crc);
    if (e.level == 1) {
      body.append(static_cast<char>(e.os));
      const QByteArray c = chain(e, 2);
      body.append(c);
      // The compressed size counts the extended headers after the base header.
      const uint32_t withExt = size + static_cast<uint32_t>(c.size() - 2);
      for (int i = 0; i < 4; ++i) body[5 + i] = static_cast<char>((withExt >> (8 * i)) & 0xFF);
      // Keeps only c's first 2-byte size field in the base header, where the length byte and the
      // checksum cover it; the rest follows the base header.
      body.chop(c.size() - 2);
      uint8_t sum = 0;
      // The checksum is the byte sum of the body modulo 256, without the length and checksum
      // bytes.
      for (char ch : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(ch));
      h.append(static_cast<char>(body.size()));
      h.append(static_cast<char>(sum));
      h.append(body);
      h.append(c.mid(2));
      return h;
    }
    uint8_t sum = 0;
    for (char ch : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(ch));
    h.append(static_cast<char>(body.size()));
    h.append(static_cast<char>(sum));
    h.append(body);
    return h;
  }
  if (e.level == 2) {
    // Placeholder for the total header size, patched by set16 once the chain is appended.
    put16(h, 0);
    h.append(common(e, size));
    put16(h, crc);
    h.append(static_cast<char>(e.os));
    h.append(chain(e, 2));
    set16(h, 0, static_cast<uint32_t>(h.size()));
    return h;
  }
  // Level 3 starts with 4 and has a 4-byte total size at offset 24 (2 + 19 common + 2 CRC + 1 OS),
  // patched after the chain is built.
  put16(h, 4);
  h.append(common(e, size));
  put16(h, crc);
  h.append(static_cast<char>(e.os));
  put32(h, 0);
  h.append(chain(e, 4));
  const uint32_t total = static_cast<uint32_t>(h.size());
  for (int i = 0; i < 4; ++i) h[24 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  return h;
}

}  // namespace

QByteArray randomBytes(qsizetype size, uint32_t seed) {
  QRandomGenerator rng(seed);
  QByteArray b(size, Qt::Uninitialized);
  // Uses the low byte of each 32-bit output; the same seed always gives the same bytes.
  for (qsizetype i = 0; i < size; ++i) b[i] = static_cast<char>(rng.generate() & 0xFF);
  return b;
}

QByteArray textLike(qsizetype size, uint32_t seed) {
  static const char16_t* const words[] = {u"鉄筋", u"コンクリート", u"型枠",    u"足場", u"掘削",
                                          u"運搬", u"舗装",         u"ﾌﾟﾚｷｬｽﾄ", u"単価", u"工種"};
  QRandomGenerator rng(seed);
  QByteArray b;
  while (b.size() < size) {
    const QString line = QStringLiteral("%1,%2%3,%4,%5\r\n")
                             .arg(rng.bounded(100000), 6, 10, QChar(u'0'))
                             .arg(QString::fromUtf16(words[rng.bounded(10)]))
                             .arg(rng.bounded(100))
                             .arg(rng.bounded(50000))
                             .arg(rng.bounded(1000) / 10.0);
    b += text::toCp932(line);
  }
  // CRLF-ended CP932 lines are cut to the exact size, which can split the last character.
  b.truncate(size);
  return b;
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(data), data.size());
}

void writeFile(const QString& path, const QByteArray& data, const QDateTime& modified) {
  writeFile(path, data);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The file is reopened after writing so the modification time is set last.
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

std::vector<QByteArray> rawNames(const QString& folder) {
  std::vector<QByteArray> names;
  // readdir gives the names' bytes undecoded, which is what CP932 names need.
  DIR* d = ::opendir(QFile::encodeName(folder).constData());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const QByteArray n(e->d_name);
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray readRaw(const QString& folder, const QByteArray& name) {
  const QByteArray path = QFile::encodeName(folder) + '/' + name;
  QByteArray data;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return data;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) data.append(buf, n);
  ::close(fd);
  return data;
}

void removeRaw(const QString& folder) {
  for (const QByteArray& name : rawNames(folder)) {
    ::unlink((QFile::encodeName(folder) + '/' + name).constData());
  }
}

// Only lha::Error is caught, and it yields its kind; other exceptions propagate, and no exception
// gives nullopt.
std::optional<lha::ErrorKind> errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const lha::Error& e) {
    return e.kind();
  }
  return std::nullopt;
}

QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

Result run(const QString& program, const QStringList& args, const QString& dir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Makes the tools print names in UTF-8, which the listing checks search for.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  Result r;
  // A start failure or a run past 120 seconds returns a default Result.
  if (!p.waitForStarted() || !p.waitForFinished(120000)) return r;
  r.output = p.readAll();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

QByteArray rawArchive(const std::vector<RawEntry>& entries) {
  QByteArray b;
  for (const RawEntry& e : entries) {
    QByteArray h = header(e);
    if (e.level == 2) {
      // A header CRC first, as the writers of level 2 put one.
      RawEntry withCrc = e;
      // Prepends a 0x00 extension with two zero bytes. The CRC is taken over the whole header with
      // those zeros, then stored at bytes 27 and 28: offset 24 is that extension's size, 26 its
      // type, 27 its data.
      withCrc.extensions.insert(withCrc.extensions.begin(), {0x00, QByteArray(2, '\0')});
      h = header(withCrc);
      const uint16_t c = crc16(h);
      h[27] = static_cast<char>(c & 0xFF);
      h[28] = static_cast<char>(c >> 8);
    }
    b += h;
    b += e.data;
  }
  // A zero byte where the next header's size would be ends the archive.
  b.append('\0');
  return b;
}

// Reflected CRC-16 with polynomial 0xA001, starting from 0.
uint16_t crc16(const QByteArray& data) {
  uint16_t crc = 0;
  for (char ch : data) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

uint32_t dosTime(const QDateTime& t) {
  const QDateTime l = t.toLocalTime();
  // Packs the year minus 1980, the month and the day. For 2023-12-31 this is (43 << 9) | (12 << 5)
  // | 31.
  const uint32_t date = ((l.date().year() - 1980) << 9) | (l.date().month() << 5) | l.date().day();
  const uint32_t time =
      (l.time().hour() << 11) | (l.time().minute() << 5) | (l.time().second() / 2);
  return (date << 16) | time;
}

}  // namespace lhatest
