#include "lha/renamed_header.h"

#include "lha/crc16.h"
#include "lha/header.h"
#include "lha/lha.h"
#include "text/cp932.h"

#include <QtEndian>

#include <cstdint>
#include <vector>

namespace lha::detail {
namespace {

constexpr qsizetype kLevelAt = 20;
constexpr qsizetype kNameLengthAt = 21;  // levels 0 and 1
constexpr qsizetype kNameAt = 22;
constexpr qsizetype kPackedSizeAt = 7;
constexpr uint8_t kExtCrc = 0x00;
constexpr uint8_t kExtFileName = 0x01;

uint32_t get(const QByteArray& b, qsizetype at, int width) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
  return width == 4 ? qFromLittleEndian<uint32_t>(p) : qFromLittleEndian<uint16_t>(p);
}

void set(QByteArray& b, qsizetype at, uint32_t v, int width) {
  auto* p = reinterpret_cast<uchar*>(b.data() + at);
  width == 4 ? qToLittleEndian<uint32_t>(v, p) : qToLittleEndian<uint16_t>(v, p);
}

// A stored name with its last part replaced; what follows a NUL in the field stays.
QByteArray withFileName(const QByteArray& field, const QByteArray& name) {
  const qsizetype nul = field.indexOf('\0');
  const QByteArray stored = nul < 0 ? field : field.left(nul);
  const QByteArray rest = nul < 0 ? QByteArray() : field.mid(nul);
  return stored.left(lastSeparator(stored) + 1) + name + rest;
}

uint8_t checksum(const QByteArray& b, qsizetype from, qsizetype to) {
  uint8_t sum = 0;
  for (qsizetype i = from; i < to; ++i)
    sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b[i]));
  return sum;
}

// The data of a header-CRC extension at crcAt (-1: none) gets the CRC of the whole header.
void sealCrc(QByteArray& header, qsizetype crcAt) {
  if (crcAt < 0 || crcAt + 2 > header.size()) return;
  set(header, crcAt, 0, 2);
  const uint16_t crc = Crc16::of(reinterpret_cast<const uint8_t*>(header.constData()),
                                 static_cast<size_t>(header.size()));
  set(header, crcAt, crc, 2);
}

struct Extension {
  uint8_t type;
  QByteArray data;
};

// One header of the archive and the name it gets.
class Renaming {
 public:
  Renaming(const QByteArray& raw, const QByteArray& name, const QString& archive)
      : raw_(raw), name_(name), archive_(archive) {}

  QByteArray header() const {
    if (raw_.size() <= kNameAt) broken();
    const int level = static_cast<uint8_t>(raw_[kLevelAt]);
    if (level <= 1) return lowLevel(level);
    if (level <= 3) return highLevel(level);
    broken();
  }

 private:
  // liblhasa has read the header once: what breaks here is a file changed meanwhile.
  [[noreturn]] void broken() const {
    throw Error(ErrorKind::Damaged,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]は壊れています。(ﾍｯﾀﾞ)").arg(archive_));
  }

  [[noreturn]] void tooLong() const {
    throw Error(ErrorKind::BadName,
                QStringLiteral("ﾌｧｲﾙ名[%1]はLHa圧縮ﾌｧｲﾙ[%2]のﾍｯﾀﾞに入りません。")
                    .arg(text::fromCp932(name_), archive_));
  }

  // The chain of extended headers from `at` (each: its size of `width` bytes, a type, the
  // data; a zero size ends it).
  std::vector<Extension> readChain(qsizetype at, int width) const {
    std::vector<Extension> chain;
    for (;;) {
      if (at + width > raw_.size()) broken();
      const uint32_t size = get(raw_, at, width);
      if (size == 0) return chain;
      if (size < static_cast<uint32_t>(width) + 1 ||
          size > static_cast<uint32_t>(raw_.size() - at)) {
        broken();
      }
      chain.push_back({static_cast<uint8_t>(raw_[at + width]),
                       raw_.mid(at + width + 1, static_cast<qsizetype>(size) - width - 1)});
      at += size;
    }
  }

  // The chain from `at` with its file name replaced (added when it has none and addName);
  // *crcAt is where the data of a header-CRC extension lands in it (-1: none).
  QByteArray renamedChain(qsizetype at, int width, bool addName, qsizetype* crcAt) const {
    std::vector<Extension> chain = readChain(at, width);
    bool named = false;
    for (Extension& e : chain) {
      if (e.type != kExtFileName) continue;
      e.data = withFileName(e.data, name_);
      named = true;
    }
    if (!named && addName) chain.push_back({kExtFileName, name_});
    QByteArray out;
    *crcAt = -1;
    for (const Extension& e : chain) {
      const qsizetype size = width + 1 + e.data.size();
      if (width == 2 && size > 0xFFFF) tooLong();
      out.append(QByteArray(width, '\0'));
      set(out, out.size() - width, static_cast<uint32_t>(size), width);
      out.append(static_cast<char>(e.type));
      if (e.type == kExtCrc) *crcAt = out.size();
      out.append(e.data);
    }
    out.append(QByteArray(width, '\0'));
    return out;
  }

  // Levels 0 and 1: the name in the base header, whose size is one byte and whose bytes
  // after the first two carry an 8-bit sum. Level 1 ends the base header with the size of
  // the first extended header; the packed size counts the extended headers.
  QByteArray lowLevel(int level) const {
    const qsizetype baseEnd = static_cast<uint8_t>(raw_[0]) + 2;
    const qsizetype nameLength = static_cast<uint8_t>(raw_[kNameLengthAt]);
    const qsizetype nameEnd = kNameAt + nameLength;
    const qsizetype chainAt = level == 1 ? baseEnd - 2 : baseEnd;
    if (baseEnd > raw_.size() || nameEnd > chainAt) broken();

    const QByteArray newName = withFileName(raw_.mid(kNameAt, nameLength), name_);
    if (newName.size() > 0xFF) tooLong();
    QByteArray out = raw_.left(kNameLengthAt);
    out.append(static_cast<char>(newName.size()));
    out.append(newName);
    out.append(raw_.mid(nameEnd, chainAt - nameEnd));
    const qsizetype headerSize = level == 1 ? out.size() : out.size() - 2;
    if (headerSize > 0xFF) tooLong();
    out[0] = static_cast<char>(headerSize);

    qsizetype crcAt = -1;
    if (level == 1) {
      const QByteArray chain = renamedChain(chainAt, 2, false, &crcAt);
      const int64_t packed =
          int64_t{get(raw_, kPackedSizeAt, 4)} - (raw_.size() - chainAt) + chain.size();
      if (packed < 0 || packed > int64_t{UINT32_MAX}) broken();
      set(out, kPackedSizeAt, static_cast<uint32_t>(packed), 4);
      if (crcAt >= 0) crcAt += out.size();
      out.append(chain);
    } else {
      out.append(raw_.mid(baseEnd));
    }
    out[1] = static_cast<char>(checksum(out, 2, headerSize + 2));
    sealCrc(out, crcAt);
    return out;
  }

  // Levels 2 and 3: the name in an extended header; the header's size in a field of the
  // base header (two bytes at 0, or four at 24), its CRC in an extended header.
  QByteArray highLevel(int level) const {
    const int width = level == 3 ? 4 : 2;
    const qsizetype chainAt = level == 3 ? 28 : 24;
    if (raw_.size() < chainAt) broken();
    qsizetype crcAt = -1;
    QByteArray out = raw_.left(chainAt);
    out.append(renamedChain(chainAt, width, true, &crcAt));
    if (crcAt >= 0) crcAt += chainAt;
    if (level == 3) {
      set(out, 24, static_cast<uint32_t>(out.size()), 4);
    } else {
      // A first byte of 0 would read as the end of the archive.
      if ((out.size() & 0xFF) == 0) out.append('\0');
      if (out.size() > 0xFFFF) tooLong();
      set(out, 0, static_cast<uint32_t>(out.size()), 2);
    }
    sealCrc(out, crcAt);
    return out;
  }

  const QByteArray& raw_;
  const QByteArray& name_;
  const QString& archive_;
};

}  // namespace

QByteArray renamedHeader(const QByteArray& raw, const QByteArray& name, const QString& archive) {
  return Renaming(raw, name, archive).header();
}

}  // namespace lha::detail
