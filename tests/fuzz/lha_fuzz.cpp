// Arbitrary bytes as an archive, read in memory by the archive reader the tool uses, entry by
// entry with the CRC checked, and by liblhasa's own reader as the lhasa command reads them.
// Any difference stops the run like a crash: different bytes where both read an entry, an
// entry one of them reads and the other refuses, another file name, or an entry that liblhasa
// reads whole after the point where the reader ended the archive. One difference has a known
// cause and is counted instead: liblhasa goes on after one of its reads failed (the data ended
// too soon), decoding from the state the failure left, and now and then that lands on the
// right CRC. The reader stops at the failed read. Two stops of the reader are meant, and
// liblhasa may read on after them: an entry of 4 GiB or more (liblhasa reads its sizes cut to
// 32 bits, and the entries after it where those sizes put them), and an entry whose data runs
// past the end of the archive (it may decode whole before the end; these are counted).
//
// With VQM_FUZZ_SEEDS=<folder> in the environment it writes seed archives there and exits.

#include "lha/header.h"
#include "lha/io.h"
#include "lha/lha.h"
#include "lha/reader.h"
#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <lhasa.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

// liblhasa's CRC-16, which its test compares; its public headers do not declare it.
extern "C" void lha_crc16_buf(uint16_t* crc, uint8_t* buf, size_t length);

namespace {

using lha::detail::ArchiveReader;

// Entries longer than this are not decoded: a few bytes of input can claim gigabytes.
constexpr uint64_t kMaxLength = uint64_t{256} << 10;

uint64_t explained = 0;
uint64_t pastTheEnd = 0;

[[noreturn]] void differ(const char* what, const QString& name, const char* method,
                         uint64_t length) {
  std::fprintf(stderr, "lha_fuzz: %s: entry \"%s\", %.5s, %llu bytes\n", what,
               name.toUtf8().constData(), method, static_cast<unsigned long long>(length));
  std::abort();
}

[[noreturn]] void differ(const char* what, const lha::Entry& e) {
  differ(what, e.name, e.method.toLatin1().constData(), e.originalSize);
}

// liblhasa's name of an entry, its bytes as it gives them. A folder from a header's folder
// field may come without the '/' at its end.
QByteArray fullName(const LHAFileHeader* h) {
  QByteArray name = h->path;
  if (!name.isEmpty() && !name.endsWith('/')) name += '/';
  return name + h->filename;
}

[[noreturn]] void differ(const char* what, const LHAFileHeader* h) {
  differ(what, text::fromCp932(fullName(h)), h->compress_method, h->length);
}

// Bytes in memory as liblhasa's input: an archive, or one entry's data.
struct Memory {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  size_t take(void* buf, size_t n) {
    n = std::min(n, size - pos);
    std::memcpy(buf, data + pos, n);
    pos += n;
    return n;
  }
};

int readMemory(void* handle, void* buf, size_t n) {
  return static_cast<int>(static_cast<Memory*>(handle)->take(buf, n));
}

int skipMemory(void* handle, size_t n) {
  auto* m = static_cast<Memory*>(handle);
  if (n > m->size - m->pos) return 0;
  m->pos += n;
  return 1;
}

size_t decoderInput(void* buf, size_t n, void* user) {
  return static_cast<Memory*>(user)->take(buf, n);
}

// liblhasa's reader over the archive, as lhasa drives it.
class LiblhasaReader {
 public:
  LiblhasaReader(const uint8_t* data, size_t size) : memory_{data, size} {
    static const LHAInputStreamType kType = {readMemory, skipMemory, nullptr};
    stream_ = lha_input_stream_new(&kType, &memory_);
    reader_ = lha_reader_new(stream_);
    lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
  }
  ~LiblhasaReader() {
    lha_reader_free(reader_);
    lha_input_stream_free(stream_);
  }
  LiblhasaReader(const LiblhasaReader&) = delete;
  LiblhasaReader& operator=(const LiblhasaReader&) = delete;

  LHAFileHeader* next() { return lha_reader_next_file(reader_); }
  // Where the next read starts: after next(), the entry's data.
  size_t pos() const { return memory_.pos; }
  // lhasa's test: the length and CRC of the whole decoded stream.
  bool check() { return lha_reader_check(reader_, nullptr, nullptr) != 0; }
  // What lhasa writes, read in lhasa's 64-byte steps (its test reads the same way).
  void data(std::vector<uint8_t>& out) {
    uint8_t buf[64];
    for (size_t n; (n = lha_reader_read(reader_, buf, sizeof buf)) > 0;)
      out.insert(out.end(), buf, buf + n);
  }

 private:
  Memory memory_;
  LHAInputStream* stream_;
  LHAReader* reader_;
};

// Whether lhasa's test passes the entry whose data `extract` read as `bytes`. Outside MacBinary
// the bytes are the decoder's whole stream, and the test compares their length and CRC: the
// same verdict without decoding again. A MacBinary header cuts the stream: `check` decodes it.
bool liblhasaTests(const LHAFileHeader* h, std::vector<uint8_t>& bytes, LiblhasaReader& check) {
  if (h->os_type == LHA_OS_TYPE_MACOS) return check.check();
  uint16_t crc = 0;
  lha_crc16_buf(&crc, bytes.data(), bytes.size());
  return bytes.size() == h->length && crc == h->crc;
}

// Whether liblhasa's decoder gives the entry's length from its `size` bytes of data without a
// read failing on the way.
bool decodesWithoutFailure(const uint8_t* data, size_t size, LHAFileHeader* h) {
  Memory entry{data, size};
  LHADecoder* d =
      lha_decoder_new(lha_decoder_for_name(h->compress_method), decoderInput, &entry, h->length);
  uint8_t buf[4096];
  size_t left = h->length;
  while (left > 0) {
    const size_t want = std::min(left, sizeof buf);
    const size_t n = lha_decoder_read(d, buf, want);
    left -= n;
    if (n < want) break;
  }
  lha_decoder_free(d);
  return left == 0;
}

// What the reader takes for a file, not a folder or a link.
bool isFile(const LHAFileHeader* h) {
  const bool unixLink =
      LHA_FILE_HAVE_EXTRA(h, LHA_FILE_UNIX_PERMS) && (h->unix_perms & 0170000) == 0120000;
  return h->symlink_target == nullptr && !unixLink &&
         std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) != 0;
}

bool isLeadByte(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Whether the header's last file name extension holds no bytes. liblhasa skips it and keeps
// the name before it; the reader takes the last name field as the name, and this one names no
// file.
bool lastNameFieldIsEmpty(const LHAFileHeader* h) {
  if (h->header_level == 0) return false;
  const uint8_t* raw = h->raw_data;
  const size_t size = h->raw_data_len;
  const size_t field = h->header_level == 3 ? 4 : 2;
  size_t at = h->header_level == 1 ? raw[0] : h->header_level == 2 ? 24 : 28;
  bool empty = false;
  while (at + field < size) {
    size_t length = raw[at] | size_t{raw[at + 1]} << 8;
    if (field == 4) length |= size_t{raw[at + 2]} << 16 | size_t{raw[at + 3]} << 24;
    if (length < field + 1 || length > size - at) break;
    if (raw[at + field] == 0x01) empty = length == field + 1;
    at += length;
  }
  return empty;
}

// Whether liblhasa's name of a file entry ends in the file name the reader gives it. The
// reader names a file by the last part of the stored name (split at '/', '\' and 0xFF outside
// CP932 characters), decoded from CP932; its folders are not extracted and not compared. A
// last part that is empty, "." or "..", or that holds a control character, is no name to write.
// liblhasa changes the stored bytes in three ways, undone here. In level 0 and 1 names every
// '\' becomes '/', the second byte of a CP932 character too: a '/' after a lead byte stood for
// either. In the file name of an extension every '/' becomes '_': any '_' there may have been
// one. Where the system may be MS-DOS and no letter is lower case, every byte from 'A' to 'Z'
// is made lower case, second bytes too.
bool sameFileName(const lha::Entry& e, const LHAFileHeader* h) {
  if (!e.safeName && lastNameFieldIsEmpty(h)) return true;
  const QByteArray theirs = fullName(h);
  const qsizetype fileStart = theirs.size() - static_cast<qsizetype>(qstrlen(h->filename));
  std::vector<qsizetype> slashes;
  std::vector<qsizetype> underscores;
  for (qsizetype i = 0; i < theirs.size(); ++i) {
    if (theirs[i] == '/' && i > 0 && isLeadByte(theirs[i - 1])) slashes.push_back(i);
    if (theirs[i] == '_' && i >= fileStart) underscores.push_back(i);
  }
  if (h->header_level > 1) slashes.clear();
  const bool lowered =
      (h->os_type == LHA_OS_TYPE_UNKNOWN || h->os_type == LHA_OS_TYPE_MSDOS ||
       h->os_type == LHA_OS_TYPE_ATARI || h->os_type == LHA_OS_TYPE_OS2) &&
      std::none_of(theirs.begin(), theirs.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  auto named = [&](const QByteArray& stored) {
    const QByteArray last = stored.mid(lha::detail::lastSeparator(stored) + 1);
    if (last.isEmpty() || last == "." || last == "..") return !e.safeName;
    const bool control = std::any_of(last.begin(), last.end(), [](char c) {
      return static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
    });
    return text::fromCp932(last) == e.fileName() && !(control && e.safeName);
  };
  auto namedAnyCase = [&](QByteArray stored) {
    if (named(stored)) return true;
    if (!lowered) return false;
    for (char& c : stored) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return named(stored);
  };
  // Only the stored name's last separator matters: one of those '/' (the ones after it were
  // '\'), or one of those '_' (the ones after it were '_'), or none of them.
  for (size_t i = 0; i <= slashes.size(); ++i) {
    QByteArray stored = theirs;
    for (size_t j = i; j < slashes.size(); ++j) stored[slashes[j]] = '\\';
    if (namedAnyCase(stored)) return true;
  }
  for (const qsizetype at : underscores) {
    QByteArray stored = theirs;
    stored[at] = '/';
    if (namedAnyCase(stored)) return true;
  }
  return false;
}

void compareEntry(const uint8_t* data, ArchiveReader& ours, LHAFileHeader* h, LiblhasaReader& check,
                  LiblhasaReader& extract) {
  const lha::Entry& e = ours.entry();
  if (e.method != QLatin1String(h->compress_method, 5) || e.originalSize != h->length ||
      e.crc != h->crc) {
    differ("the headers read differently", e);
  }
  if (e.kind == lha::EntryKind::File && !sameFileName(e, h)) {
    std::fprintf(stderr, "lha_fuzz: liblhasa's name: \"%s\"%s\n",
                 fullName(h).toPercentEncoding("/ ").constData(),
                 e.safeName ? "" : " (unsafe here)");
    differ("another file name", e);
  }
  (void)lha::matches(QStringLiteral("*.mdb"), e);
  if (e.kind != lha::EntryKind::File || h->length > kMaxLength) return;

  // Kept from one input to the next: their memory is allocated once.
  static std::vector<uint8_t> bytes;
  static std::vector<uint8_t> theirs;
  bytes.clear();
  theirs.clear();
  std::optional<lha::ErrorKind> error;
  try {
    ours.readData([&](const uint8_t* d, size_t n) { bytes.insert(bytes.end(), d, d + n); });
  } catch (const lha::Error& x) {
    error = x.kind();
  }
  const bool decodable = lha_decoder_for_name(h->compress_method) != nullptr;
  if (decodable) extract.data(theirs);
  if (!error) {
    // Bytes equal to ours, which passed the header's length and CRC, pass lhasa's test too
    // (outside MacBinary, where the test reads the stream again).
    const bool same = decodable && bytes == theirs;
    const bool passes =
        (same && h->os_type != LHA_OS_TYPE_MACOS) || (decodable && liblhasaTests(h, theirs, check));
    if (!passes) differ("read here, refused by liblhasa", e);
    if (!same) differ("different bytes", e);
  } else if (decodable && liblhasaTests(h, theirs, check)) {
    if (*error == lha::ErrorKind::Unsupported) differ("a method liblhasa decodes is refused", e);
    const auto size = static_cast<size_t>(ours.endOffset() - ours.dataOffset());
    if (decodesWithoutFailure(data + ours.dataOffset(), size, h)) {
      differ("refused here, read by liblhasa", e);
    }
    ++explained;
  }
}

// The reader has ended the archive, at its end or refusing what came next (`stop`): from the
// same point on, liblhasa must read no entry whole.
void checkRest(const uint8_t* data, size_t size, std::optional<lha::ErrorKind> stop,
               LiblhasaReader& check, LiblhasaReader& extract) {
  if (stop == lha::ErrorKind::TooLarge) return;
  static std::vector<uint8_t> theirs;
  for (bool first = true;; first = false) {
    LHAFileHeader* h = check.next();
    if (h == nullptr || extract.next() == nullptr) return;
    const size_t begin = check.pos();
    if (!isFile(h) || h->length > kMaxLength || !lha_decoder_for_name(h->compress_method)) continue;
    theirs.clear();
    extract.data(theirs);
    if (!liblhasaTests(h, theirs, check)) continue;
    const uint64_t end = begin + uint64_t{h->compressed_length};
    if (!decodesWithoutFailure(data + begin, std::min<uint64_t>(end, size) - begin, h)) {
      ++explained;
    } else if (first && stop == lha::ErrorKind::Damaged && end > size) {
      ++pastTheEnd;
    } else {
      differ("read whole by liblhasa after the reader ended the archive", h);
    }
  }
}

void readArchive(const uint8_t* data, size_t size) {
  const lha::detail::MemorySource source(data, size, QStringLiteral("fuzz.lzh"));
  LiblhasaReader check(data, size);
  LiblhasaReader extract(data, size);
  std::optional<lha::ErrorKind> stop;
  try {
    ArchiveReader ours(source);
    while (ours.next()) {
      LHAFileHeader* h = check.next();
      if (h == nullptr || extract.next() == nullptr)
        differ("an entry liblhasa does not list", ours.entry());
      compareEntry(data, ours, h, check, extract);
    }
  } catch (const lha::Error& x) {
    stop = x.kind();
  }
  checkRest(data, size, stop, check, extract);
}

void writeSeeds(const QString& folder) {
  QDir().mkpath(folder);
  const QTemporaryDir tmp;
  auto file = [&](const char* name, const QByteArray& data) {
    const QString p = tmp.filePath(QString::fromUtf8(name));
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
    return p;
  };
  QByteArray text;
  for (int i = 0; i < 400; ++i)
    text += QStringLiteral("%1,工種%2,単価%3\r\n").arg(i).arg(i % 7).arg(i * 31).toUtf8();
  QByteArray noise(3000, '\0');
  for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  const QString a = folder + "/text.lzh";
  const QString b = folder + "/two.lzh";
  lha::addFile(a, file("表示.txt", text));
  lha::addFile(b, file("VQSYS.MDB", noise));
  lha::addFile(b, file("empty.txt", QByteArray()));
  lha::addFile(b, file("zeros.bin", QByteArray(20000, '\0')));
  lha::renameEntry(b, "zeros.bin", "0000");
}

void reportExplained() {
  std::fprintf(stderr,
               "lha_fuzz: %llu entries refused here that liblhasa read after a failed read\n",
               static_cast<unsigned long long>(explained));
  std::fprintf(
      stderr, "lha_fuzz: %llu entries refused here that run past the end, read whole by liblhasa\n",
      static_cast<unsigned long long>(pastTheEnd));
}

}  // namespace

#ifdef VQM_FUZZ_POOL
#include <sanitizer/asan_interface.h>

// liblhasa's -lh7- decoder (its 128 KiB history and tables) is larger than anything the
// sanitizer's allocator pools: each one was mapped anew, its pages faulted in and unmapped
// again, a tenth of the run's time. liblhasa, linked statically with its calloc, realloc and
// free wrapped, takes such blocks from a few kept here instead. What is not handed out stays
// poisoned, so a use after its free or past its end is still caught.
extern "C" void* __real_calloc(size_t n, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void __real_free(void* p);

namespace {

struct PooledBlock {
  uint8_t* data = nullptr;
  size_t size = 0;   // allocated
  size_t given = 0;  // handed out; 0 while the block is free
};
constexpr size_t kPooledFrom = size_t{64} << 10;
std::array<PooledBlock, 2> pool;

PooledBlock* pooled(const void* p) {
  for (PooledBlock& b : pool) {
    if (p != nullptr && p == b.data) {
      if (b.given == 0) {
        std::fputs("lha_fuzz: liblhasa let go of a block twice\n", stderr);
        std::abort();
      }
      return &b;
    }
  }
  return nullptr;
}

void giveBack(PooledBlock& b) {
  b.given = 0;
  ASAN_POISON_MEMORY_REGION(b.data, b.size);
}

}  // namespace

extern "C" void* __wrap_calloc(size_t n, size_t size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(n, size, &bytes) || bytes < kPooledFrom) return __real_calloc(n, size);
  for (PooledBlock& b : pool) {
    if (b.given != 0) continue;
    if (b.size < bytes) {
      __real_free(b.data);
      b.data = static_cast<uint8_t*>(__real_calloc(1, bytes));
      b.size = b.data == nullptr ? 0 : bytes;
      if (b.data == nullptr) return nullptr;
    }
    b.given = bytes;
    ASAN_UNPOISON_MEMORY_REGION(b.data, bytes);
    std::memset(b.data, 0, bytes);
    ASAN_POISON_MEMORY_REGION(b.data + bytes, b.size - bytes);
    return b.data;
  }
  return __real_calloc(n, size);
}

extern "C" void* __wrap_realloc(void* p, size_t size) {
  PooledBlock* b = pooled(p);
  if (b == nullptr) return __real_realloc(p, size);
  void* moved = __real_realloc(nullptr, size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, b->data, std::min(size, b->given));
  giveBack(*b);
  return moved;
}

extern "C" void __wrap_free(void* p) {
  if (PooledBlock* b = pooled(p)) return giveBack(*b);
  __real_free(p);
}
#endif

// ASan keeps 256 MB of freed blocks aside by default to catch late uses, and hands free pages
// back to the system every few seconds: every block an input allocates then comes from fresh
// pages, and the resident memory climbs to 400 MB. An input frees its blocks within a
// millisecond; 32 MB still spans hundreds of inputs. ASAN_OPTIONS overrides these.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("VQM_FUZZ_SEEDS")) {
    writeSeeds(QString::fromLocal8Bit(seeds));
    std::exit(0);
  }
  std::atexit(reportExplained);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readArchive(data, size);
  return 0;
}
