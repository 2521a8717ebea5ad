#include "lha/header.h"

#include "lha/crc16.h"

#include <algorithm>

namespace lha::detail {
namespace {

constexpr uint8_t kExtCommon = 0x00;
constexpr uint8_t kExtFileName = 0x01;
constexpr uint8_t kExtDirectory = 0x02;
constexpr uint8_t kExtAttribute = 0x40;
constexpr uint8_t kExtLargeSizes = 0x42;
constexpr char kOsWindows = 'W';  // names in the Windows code page, kept as they are

uint32_t le16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }
uint64_t le64(const uint8_t* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

void put16(QByteArray& b, qsizetype at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(QByteArray& b, qsizetype at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

bool isLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool isSeparator(uint8_t b) { return b == '\\' || b == '/' || b == 0xFF; }

// Calls f(i) for each byte i that is a separator and not the second byte of a character.
template <typename F>
void forEachSeparator(const QByteArray& s, F f) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.constData());
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (isLead(p[i]) && i + 1 < n && isTrail(p[i + 1])) {
      ++i;
    } else if (isSeparator(p[i])) {
      f(i);
    }
  }
}

// A name field up to its first NUL.
QByteArray field(const uint8_t* p, size_t n) {
  QByteArray b(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
  const qsizetype nul = b.indexOf('\0');
  if (nul >= 0) b.truncate(nul);
  return b;
}

// Walks the extended headers from offset (each: its size, a type byte, the data).
template <typename F>
void forEachExtension(const uint8_t* raw, size_t size, size_t offset, int level, F f) {
  const size_t sizeField = level == 3 ? 4 : 2;
  while (offset + sizeField <= size) {
    const size_t len = sizeField == 4 ? le32(raw + offset) : le16(raw + offset);
    if (len == 0 || len < sizeField + 1 || len > size - offset) return;
    f(raw[offset + sizeField], raw + offset + sizeField + 1, len - sizeField - 1);
    offset += len;
  }
}

size_t extensionStart(const uint8_t* raw, size_t size, int level) {
  switch (level) {
    case 1:
      return raw[0];  // the base header's last two bytes start the chain
    case 2:
      return 24;
    case 3:
      return 28;
    default:
      return size;
  }
}

}  // namespace

QByteArray level2Header(const NewHeader& h) {
  const qsizetype nameExt = 3 + h.name.size();
  qsizetype size = 24 + 5 + nameExt + 2;
  // A first byte of 0 would read as the end of the archive.
  if ((size & 0xFF) == 0) ++size;
  QByteArray b(size, '\0');
  put16(b, 0, static_cast<uint32_t>(size));
  b.replace(2, 5, h.method.left(5));
  put32(b, 7, h.compressedSize);
  put32(b, 11, h.originalSize);
  put32(b, 15, h.unixTime);
  b[19] = 0x20;
  b[20] = 2;
  put16(b, 21, h.crc);
  b[23] = kOsWindows;
  put16(b, 24, 5);
  b[26] = static_cast<char>(kExtCommon);  // header CRC at 27, zero while it is computed
  put16(b, 29, static_cast<uint32_t>(nameExt));
  b[31] = static_cast<char>(kExtFileName);
  b.replace(32, h.name.size(), h.name);
  put16(b, 32 + h.name.size(), 0);
  put16(b, 27,
        Crc16::of(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size())));
  return b;
}

StoredName storedName(const uint8_t* raw, size_t size, int level) {
  QByteArray dir;
  QByteArray name;
  if (level <= 1 && size >= 22 && 22 + size_t{raw[21]} <= size) name = field(raw + 22, raw[21]);
  if (level >= 1 && size >= 1) {
    forEachExtension(raw, size, extensionStart(raw, size, level), level,
                     [&](uint8_t type, const uint8_t* data, size_t len) {
                       if (type == kExtFileName) name = field(data, len);
                       if (type == kExtDirectory) dir = field(data, len);
                     });
  }
  // An empty part between the two is dropped below.
  const QByteArray path = dir.isEmpty() ? name : dir + '\xFF' + name;

  StoredName out;
  qsizetype start = 0;
  auto part = [&](qsizetype endAt) {
    const QByteArray p = path.mid(start, endAt - start);
    if (!p.isEmpty() && p != ".") out.parts.append(p);
    start = endAt + 1;
  };
  forEachSeparator(path, [&](qsizetype at) {
    if (at == 0) out.absolute = true;
    part(at);
  });
  // Extraction is flat: only the last part names a file.
  const QByteArray last = path.mid(start);
  out.noFileName = name.isEmpty() || last.isEmpty() || last == "." || last == "..";
  // CP932's second bytes are never control codes: each such byte is one character.
  out.control = std::any_of(path.begin(), path.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b < 0x20 || b == 0x7F;
  });
  part(path.size());
  return out;
}

uint8_t storedAttribute(const uint8_t* raw, size_t size, int level) {
  uint8_t attribute = size > 19 ? raw[19] : 0;
  if (level >= 1) {
    forEachExtension(raw, size, extensionStart(raw, size, level), level,
                     [&](uint8_t type, const uint8_t* data, size_t len) {
                       if (type == kExtAttribute && len >= 1) attribute = data[0];
                     });
  }
  return attribute;
}

uint32_t storedDosTime(const uint8_t* raw, size_t size) { return size >= 19 ? le32(raw + 15) : 0; }

std::optional<LargeSizes> storedLargeSizes(const uint8_t* raw, size_t size, int level) {
  std::optional<LargeSizes> sizes;
  if (level < 2) return sizes;
  forEachExtension(raw, size, extensionStart(raw, size, level), level,
                   [&](uint8_t type, const uint8_t* data, size_t len) {
                     if (type == kExtLargeSizes && len >= 16) {
                       sizes = LargeSizes{le64(data), le64(data + 8)};
                     }
                   });
  return sizes;
}

UnreadHeader examineHeader(const uint8_t* p, size_t size) {
  UnreadHeader h;
  // "-xxx-" after the size bytes, and the level byte of every header layout.
  if (size < 22 || p[2] != '-' || p[6] != '-') return h;
  for (int i = 3; i < 6; ++i) {
    if (p[i] < 0x20 || p[i] >= 0x7F) return h;
  }
  h.level = p[20];
  h.method = QByteArray(reinterpret_cast<const char*>(p + 2), 5);
  if (h.level > 3) {
    h.kind = UnreadHeader::Unsupported;
  } else if (h.level <= 1) {
    // Levels 0 and 1 carry a checksum of the header's bytes after the first two.
    const size_t length = p[0];
    uint8_t sum = 0;
    for (size_t i = 2; i < 2 + length && i < size; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    h.kind = 2 + length <= size && sum == p[1] ? UnreadHeader::Unsupported : UnreadHeader::Damaged;
  } else {
    h.kind = UnreadHeader::Damaged;  // levels 2 and 3: liblhasa reads every intact one
  }
  return h;
}

bool hasSeparator(const QByteArray& cp932) { return lastSeparator(cp932) >= 0; }

qsizetype lastSeparator(const QByteArray& cp932) {
  qsizetype last = -1;
  forEachSeparator(cp932, [&](qsizetype at) { last = at; });
  return last;
}

}  // namespace lha::detail
