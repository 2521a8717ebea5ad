/*
 * Reads an LHA archive entry by entry through liblhasa, which pulls its bytes through readStream
 * and skipStream from a 64 KiB window over the ByteSource. next() asks liblhasa for the next
 * header, takes the stream position as the start of the entry's data, checks that the header
 * begins where the previous entry ended, and fills entry_ from the raw header. readData() must
 * follow next() for the same entry: it decodes with LhDecoder or a liblhasa decoder, feeding every
 * byte to a CRC, a byte count and the MacBinary filter, and checks both against the header only at
 * the end.
 */
#include "lha/reader.h"

#include "lha/crc16.h"
#include "lha/header.h"
#include "lha/lh_decoder.h"
#include "lha/macbinary.h"
#include "text/cp932.h"
#include "text/escape.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace lha::detail {
namespace {

// The read window and the decode buffer are at most 65536 bytes.
constexpr int64_t kReadChunk = int64_t{1} << 16;
// The file type bits of a Unix mode; 0120000 within them is a symbolic link.
constexpr unsigned kUnixTypeMask = 0170000;
constexpr unsigned kUnixLink = 0120000;

// Local time as MS-DOS date and time words, clamped to the years they can hold.
void toDos(uint32_t unixTime, uint16_t& date, uint16_t& time) {
  date = 0;
  time = 0;
  // A timestamp of 0 means none and gives date and time 0.
  if (unixTime == 0) return;
  const QDateTime t = QDateTime::fromSecsSinceEpoch(unixTime).toLocalTime();
  const QDate d = t.date();
  if (d.year() < 1980) {
    // Month 1, day 1, year field 0: 1980-01-01 at midnight.
    date = (1 << 5) | 1;
    return;
  }
  // The year field has 7 bits, so 1980 + 127 = 2107 is the last year it holds.
  const int year = std::min(d.year(), 2107);
  date = static_cast<uint16_t>(((year - 1980) << 9) | (d.month() << 5) | d.day());
  const QTime c = t.time();
  // Seconds are stored halved: 13:45:31 gives (13 << 11) | (45 << 5) | 15.
  time = static_cast<uint16_t>((c.hour() << 11) | (c.minute() << 5) | (c.second() / 2));
}

}  // namespace

ArchiveReader::ArchiveReader(const QString& path) {
  file_.emplace(path);
  // source_ points into file_, which is why the reader cannot be copied.
  source_ = &*file_;
  open();
}

ArchiveReader::ArchiveReader(const ByteSource& source) : source_(&source) { open(); }

void ArchiveReader::open() {
  // One table serves every reader; the handle passed with it is `this`, and the third entry is
  // left null.
  static const LHAInputStreamType kType = {&ArchiveReader::readStream, &ArchiveReader::skipStream,
                                           nullptr};
  size_ = source_->size();
  // At least one byte even for an empty source, at most kReadChunk: a 300-byte archive gets a
  // 300-byte buffer.
  buffer_.resize(static_cast<size_t>(std::clamp<int64_t>(size_, 1, kReadChunk)));
  stream_ = lha_input_stream_new(&kType, this);
  reader_ = stream_ ? lha_reader_new(stream_) : nullptr;
  if (!reader_) throw std::bad_alloc();
  // Entries exactly as stored: no directory entries repeated after their contents.
  lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
}

ArchiveReader::~ArchiveReader() {
  if (reader_) lha_reader_free(reader_);
  if (stream_) lha_input_stream_free(stream_);
}

// liblhasa asks for a few bytes at a time: serve it from a buffer.
int ArchiveReader::readStream(void* handle, void* buf, size_t size) {
  auto* self = static_cast<ArchiveReader*>(handle);
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < size) {
    const int64_t at = self->pos_ - self->bufferStart_;
    // skipStream moves pos_ without touching the window, so a position before or past it refills
    // from pos_.
    if (at < 0 || at >= static_cast<int64_t>(self->bufferLength_)) {
      const int64_t left = self->size_ - self->pos_;
      // At the end of the source the loop stops and fewer bytes than asked come back.
      if (left <= 0) break;
      const size_t n =
          static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(self->buffer_.size())));
      try {
        // A failed read, or one that throws, is reported to liblhasa as -1.
        if (!self->source_->readAt(self->buffer_.data(), n, self->pos_)) return -1;
      } catch (const Error&) {
        return -1;
      }
      self->bufferStart_ = self->pos_;
      self->bufferLength_ = n;
      continue;
    }
    const size_t n = std::min(size - got, self->bufferLength_ - static_cast<size_t>(at));
    std::memcpy(p + got, self->buffer_.data() + at, n);
    got += n;
    self->pos_ += static_cast<int64_t>(n);
  }
  return static_cast<int>(got);
}

// Skips forward; refusing to pass the end makes a cut-off archive fail here.
int ArchiveReader::skipStream(void* handle, size_t size) {
  auto* self = static_cast<ArchiveReader*>(handle);
  // Returns 0, failure, when the skip would pass the end; pos_ stays.
  if (static_cast<int64_t>(size) > self->size_ - self->pos_) return 0;
  self->pos_ += static_cast<int64_t>(size);
  return 1;
}

void ArchiveReader::damaged(const QString& why) const {
  throw Error(ErrorKind::Damaged,
              QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]は壊れています。(%2)").arg(source_->path(), why));
}

// liblhasa read no header at offset: say what is there instead.
void ArchiveReader::unreadHeader(int64_t offset) const {
  // Up to 256 bytes from offset, fewer near the end, none at or past it.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int64_t>(size_ - offset, 0, 256)));
  // Bytes that cannot be read are examined as none.
  if (!bytes.empty() && !source_->readAt(bytes.data(), bytes.size(), offset)) bytes.clear();
  const UnreadHeader h = examineHeader(bytes.data(), bytes.size());
  if (h.kind == UnreadHeader::Unsupported) {
    throw Error(ErrorKind::Unsupported,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の%2ﾊﾞｲﾄ目のﾍｯﾀﾞ(ﾚﾍﾞﾙ%3、%4)には対応していません。")
                    .arg(source_->path())
                    .arg(offset)
                    .arg(h.level)
                    .arg(QString::fromLatin1(h.method)));
  }
  // Nothing recognisable at offset 0 means no archive at all; after an entry it is damage.
  if (entries_ == 0 && h.kind == UnreadHeader::None) {
    throw Error(ErrorKind::NotArchive,
                QStringLiteral("ﾌｧｲﾙ[%1]はLHa圧縮ﾌｧｲﾙではありません。").arg(source_->path()));
  }
  damaged(QStringLiteral("%1ﾊﾞｲﾄ目のﾍｯﾀﾞ").arg(offset));
}

bool ArchiveReader::next() {
  // Where the previous entry ended; 0 before the first.
  const int64_t expected = endOffset_;
  header_ = lha_reader_next_file(reader_);
  if (!header_) {
    // The end: the file ends here, or a zero byte marks it.
    if (entries_ > 0) {
      // The end counts only where the file ends exactly there or a zero byte stands there;
      // unreadHeader throws otherwise.
      if (expected >= size_) return false;
      uint8_t mark = 0xFF;
      if (source_->readAt(&mark, 1, expected) && mark == 0) return false;
    }
    unreadHeader(entries_ > 0 ? expected : 0);
  }
  // After liblhasa has read a header, pos_ is taken as the start of the entry's data.
  dataOffset_ = pos_;
  // A 40-byte header read up to 140 puts the header at 100, which must equal the previous entry's
  // end.
  headerOffset_ = dataOffset_ - static_cast<int64_t>(header_->raw_data_len);
  endOffset_ = dataOffset_ + static_cast<int64_t>(header_->compressed_length);
  if (headerOffset_ < 0 || (entries_ > 0 && headerOffset_ != expected)) {
    damaged(QStringLiteral("%1ﾊﾞｲﾄ目のﾍｯﾀﾞ").arg(expected));
  }
  // describe() comes first: refuseLargeEntry's message uses entry_.name.
  describe();
  refuseLargeEntry();
  // An entry whose data runs past the file is refused before it is counted.
  if (endOffset_ > size_) damaged(QStringLiteral("途中で切れています"));
  ++entries_;
  return true;
}

// The sizes are 32-bit fields; an entry of 4 GiB or more states its sizes in an extended
// header that liblhasa does not read, and would be cut short.
void ArchiveReader::refuseLargeEntry() const {
  const auto large =
      storedLargeSizes(header_->raw_data, header_->raw_data_len, header_->header_level);
  constexpr uint64_t kLimit = uint64_t{1} << 32;
  if (large && (large->compressed >= kLimit || large->original >= kLimit)) {
    throw Error(ErrorKind::TooLarge,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]は4GB以上あるため展開できません。")
                    .arg(source_->path(), text::escapeLine(entry_.name)));
  }
}

void ArchiveReader::describe() {
  const LHAFileHeader& h = *header_;
  Entry e;
  e.method = QString::fromLatin1(h.compress_method, 5);
  // Truncated to the 32-bit fields of the header.
  e.originalSize = static_cast<uint32_t>(h.length);
  e.compressedSize = static_cast<uint32_t>(h.compressed_length);
  e.crc = h.crc;
  e.osType = h.os_type;
  e.headerLevel = h.header_level;

  const StoredName sn = storedName(h.raw_data, h.raw_data_len, h.header_level);
  QStringList parts;
  for (const QByteArray& p : sn.parts) parts << text::fromCp932(p);
  e.name = (sn.absolute ? QStringLiteral("/") : QString()) + parts.join(u'/');

  const bool unixLink =
      LHA_FILE_HAVE_EXTRA(&h, LHA_FILE_UNIX_PERMS) && (h.unix_perms & kUnixTypeMask) == kUnixLink;
  // Either liblhasa's link target or a Unix mode with the link type marks a link.
  if (h.symlink_target != nullptr || unixLink) {
    e.kind = EntryKind::Link;
    const qsizetype bar = e.name.indexOf(u'|');  // stored as "name|target"
    if (bar >= 0) e.name.truncate(bar);
  } else if (e.method == QLatin1String(LHA_COMPRESS_TYPE_DIR)) {
    e.kind = EntryKind::Directory;
  }
  // A directory keeps its name; any other entry needs a file name without control characters.
  e.safeName = e.kind == EntryKind::Directory || (!sn.noFileName && !sn.control);

  e.attribute = storedAttribute(h.raw_data, h.raw_data_len, h.header_level);
  // Levels 0 and 1 keep their stored DOS time; higher levels convert the Unix time to local DOS
  // time.
  if (h.header_level <= 1) {
    const uint32_t dos = storedDosTime(h.raw_data, h.raw_data_len);
    // The stored value holds the time in its low word and the date in its high word.
    e.dosTime = static_cast<uint16_t>(dos & 0xFFFF);
    e.dosDate = static_cast<uint16_t>(dos >> 16);
  } else {
    toDos(h.timestamp, e.dosDate, e.dosTime);
  }
  entry_ = e;
}

uint32_t ArchiveReader::unixTime() const { return header_ ? header_->timestamp : 0; }

void ArchiveReader::readData(const Sink& sink) {
  // Directories and links carry no data: the sink is not called.
  if (entry_.kind != EntryKind::File) return;
  char* const method = header_->compress_method;
  // The own decoder wins; liblhasa only for methods it lacks.
  const bool ours = LhDecoder::decodes(method);
  LHADecoderType* const type = ours ? nullptr : lha_decoder_for_name(method);
  if (!ours && type == nullptr) {
    throw Error(ErrorKind::Unsupported,
                QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]の圧縮方式%3には対応していません。")
                    .arg(source_->path(), text::escapeLine(entry_.name), entry_.method));
  }
  Crc16 crc;
  uint64_t total = 0;
  // The CRC and count see every decoded byte, the filter only passes on the file's part.
  MacBinaryFilter mac(*header_, sink);
  auto take = [&](const uint8_t* data, size_t n) {
    crc.update(data, n);
    total += n;
    mac.write(data, n);
  };
  if (ours) {
    LhDecoder decoder(method, *source_, dataOffset_, endOffset_ - dataOffset_);
    if (!decoder.decode(header_->length, take)) {
      throw Error(ErrorKind::Damaged, QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]のﾃﾞｰﾀは壊れています。")
                                          .arg(source_->path(), text::escapeLine(entry_.name)));
    }
  } else {
    decodeWithLiblhasa(type, take);
  }
  // A short stream fails here even when its CRC happens to match.
  if (total != header_->length || crc.value() != header_->crc) {
    throw Error(ErrorKind::Crc, QStringLiteral("LHa圧縮ﾌｧｲﾙ[%1]の[%2]はCRCが一致しません。")
                                    .arg(source_->path(), text::escapeLine(entry_.name)));
  }
}

// Straight from the entry's data, not through lha_reader_read: the CRC is of the whole
// stream, before the MacBinary filter. A read that comes back short has failed, and the
// data ends there; liblhasa would let another read go on from the failed state.
void ArchiveReader::decodeWithLiblhasa(LHADecoderType* type, const Sink& take) {
  struct Input {
    const ByteSource* source;
    int64_t pos;
    int64_t end;
  } input{source_, dataOffset_, endOffset_};
  auto read = [](void* buf, size_t size, void* user) -> size_t {
    auto* in = static_cast<Input*>(user);
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), in->end - in->pos));
    try {
      // At endOffset_, or on a failed or throwing read, 0 tells the decoder the data has ended.
      if (n == 0 || !in->source->readAt(buf, n, in->pos)) return 0;
    } catch (const Error&) {
      return 0;
    }
    in->pos += static_cast<int64_t>(n);
    return n;
  };
  // The decoder is freed even when take throws.
  const std::unique_ptr<LHADecoder, void (*)(LHADecoder*)> decoder(
      lha_decoder_new(type, read, &input, header_->length), lha_decoder_free);
  if (!decoder) throw std::bad_alloc();
  std::vector<uint8_t> buf(
      static_cast<size_t>(std::clamp<uint64_t>(header_->length, 1, kReadChunk)));
  for (uint64_t left = header_->length; left > 0;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
    const size_t n = lha_decoder_read(decoder.get(), buf.data(), want);
    take(buf.data(), n);
    left -= n;
    // A short read ends decoding; the missing bytes make readData's length check throw.
    if (n < want) break;
  }
}

}  // namespace lha::detail
