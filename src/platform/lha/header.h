#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lha::detail {

// A level-2 header as the writer makes it: the file name alone, the header's CRC, and the
// Unix time the level defines.
struct NewHeader {
  QByteArray method;  // five characters, "-lh5-"
  uint32_t compressedSize = 0;
  uint32_t originalSize = 0;
  uint32_t unixTime = 0;
  uint16_t crc = 0;
  QByteArray name;  // CP932
};

QByteArray level2Header(const NewHeader& h);

// The name of an entry as its raw header stores it, in parts. liblhasa's own name changes
// letter case and splits CP932 characters whose second byte is '\', so the name is read
// from the header bytes here.
struct StoredName {
  QList<QByteArray> parts;  // CP932, without "" and "." parts
  bool absolute = false;    // began with a separator
  bool noFileName = false;  // no name, or its last part is empty, "." or ".."
  bool control = false;     // a byte below 0x20, or 0x7F, anywhere in it
};

StoredName storedName(const uint8_t* raw, size_t size, int level);

// The MS-DOS attribute byte of the header (level 2 and 3 carry it in an extended header).
uint8_t storedAttribute(const uint8_t* raw, size_t size, int level);

// The MS-DOS time (date in the high word) of a level 0 or 1 header.
uint32_t storedDosTime(const uint8_t* raw, size_t size);

// The 64-bit sizes of a level 2 or 3 header's large-file extension, when it has one.
struct LargeSizes {
  uint64_t compressed = 0;
  uint64_t original = 0;
};
std::optional<LargeSizes> storedLargeSizes(const uint8_t* raw, size_t size, int level);

// What the bytes where liblhasa found no header hold.
struct UnreadHeader {
  enum Kind {
    None,         // nothing like a header
    Damaged,      // a header whose own check fails
    Unsupported,  // a header intact by its own check, of a level or form liblhasa does not read
  } kind = None;
  int level = 0;
  QByteArray method;
};
UnreadHeader examineHeader(const uint8_t* p, size_t size);

// Whether a CP932 name holds a byte that LHA tools take for a path separator.
bool hasSeparator(const QByteArray& cp932);
// Where the last such separator stands, -1 when there is none.
qsizetype lastSeparator(const QByteArray& cp932);

}  // namespace lha::detail
