// Arbitrary bytes as an archive, read in memory by the archive reader the tool uses, entry by
// entry with the CRC checked, and by liblhasa's own reader as the lhasa command reads them.
// Any difference stops the run like a crash: different bytes where both read an entry, an
// entry one of them reads and the other refuses. One difference has a known cause and is
// counted instead: liblhasa goes on after one of its reads failed (the data ended too soon),
// decoding from the state the failure left, and now and then that lands on the right CRC.
// The reader stops at the failed read.
//
// With VQM_FUZZ_SEEDS=<folder> in the environment it writes seed archives there and exits.

#include "lha/io.h"
#include "lha/lha.h"
#include "lha/reader.h"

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

[[noreturn]] void differ(const char* what, const lha::Entry& e) {
  std::fprintf(stderr, "lha_fuzz: %s: entry \"%s\", %s, %u bytes\n", what,
               e.name.toUtf8().constData(), e.method.toLatin1().constData(), e.originalSize);
  std::abort();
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

// Whether liblhasa's decoder gives the entry's length without a read failing on the way.
bool decodesWithoutFailure(const uint8_t* data, const ArchiveReader& r, LHAFileHeader* h) {
  Memory entry{data + r.dataOffset(), static_cast<size_t>(r.endOffset() - r.dataOffset())};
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

void compareEntry(const uint8_t* data, ArchiveReader& ours, LHAFileHeader* h, LiblhasaReader& check,
                  LiblhasaReader& extract) {
  const lha::Entry& e = ours.entry();
  if (e.method != QLatin1String(h->compress_method, 5) || e.originalSize != h->length ||
      e.crc != h->crc) {
    differ("the headers read differently", e);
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
    if (decodesWithoutFailure(data, ours, h)) differ("refused here, read by liblhasa", e);
    ++explained;
  }
}

void readArchive(const uint8_t* data, size_t size) {
  const lha::detail::MemorySource source(data, size, QStringLiteral("fuzz.lzh"));
  LiblhasaReader check(data, size);
  LiblhasaReader extract(data, size);
  try {
    ArchiveReader ours(source);
    while (ours.next()) {
      LHAFileHeader* h = check.next();
      if (h == nullptr || extract.next() == nullptr)
        differ("an entry liblhasa does not list", ours.entry());
      compareEntry(data, ours, h, check, extract);
    }
  } catch (const lha::Error&) {
  }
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
