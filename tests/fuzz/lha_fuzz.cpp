// Arbitrary bytes as an archive, read the ways the tool reads archives from outside: the
// archive check, the handle calls, and every entry decoded with its CRC checked. Where both
// our decoder and liblhasa's decode an entry to its length, they must agree.
//
// With VQM_FUZZ_SEEDS=<folder> in the environment it writes seed archives there and exits.

#include "lha/io.h"
#include "lha/lh_decoder.h"
#include "lha/lha.h"
#include "lha/library.h"
#include "lha/reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <lha_decoder.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using lha::detail::ArchiveReader;

struct Source {
  const lha::detail::InputFile* file;
  int64_t pos;
  int64_t end;
};

size_t readSource(void* buf, size_t len, void* user) {
  auto* s = static_cast<Source*>(user);
  const size_t n =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(len), s->end - s->pos));
  if (n == 0 || !s->file->readAt(buf, n, s->pos)) return 0;
  s->pos += static_cast<int64_t>(n);
  return n;
}

std::vector<uint8_t> decodeWithLiblhasa(const ArchiveReader& r) {
  std::vector<uint8_t> out;
  QByteArray method = r.entry().method.toLatin1();
  LHADecoderType* type = lha_decoder_for_name(method.data());
  if (!type) return out;
  Source src{&r.file(), r.dataOffset(), r.endOffset()};
  LHADecoder* d = lha_decoder_new(type, readSource, &src, r.entry().originalSize);
  if (!d) return out;
  uint8_t buf[4096];
  for (size_t n; (n = lha_decoder_read(d, buf, sizeof buf)) > 0;)
    out.insert(out.end(), buf, buf + n);
  lha_decoder_free(d);
  return out;
}

void readEveryEntry(const QString& path) {
  try {
    ArchiveReader r(path);
    while (r.next()) {
      (void)r.entry().fileName();
      if (r.entry().kind != lha::EntryKind::File || r.entry().originalSize > (16u << 20)) continue;
      std::vector<uint8_t> ours;
      bool ok = true;
      try {
        r.readData([&](const uint8_t* d, size_t n) { ours.insert(ours.end(), d, d + n); });
      } catch (const lha::Error&) {
        ok = false;
      }
      if (lha::detail::LhDecoder::windowBits(r.entry().method.toLatin1().constData()) == 0)
        continue;
      const std::vector<uint8_t> theirs = decodeWithLiblhasa(r);
      if (ok && theirs.size() == ours.size() && theirs != ours) std::abort();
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("VQM_FUZZ_SEEDS")) {
    writeSeeds(QString::fromLocal8Bit(seeds));
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

  lha::Library lib;
  lib.UnlhaCheckArchive(path, 1);
  if (const uint32_t h = lib.UnlhaOpenArchive(path, 0x400002)) {
    lha::Entry e;
    for (int r = lib.UnlhaFindFirst(h, QStringLiteral("*.*"), e); r == 0;
         r = lib.UnlhaFindNext(h, e)) {
      (void)lha::matches(QStringLiteral("*.mdb"), e);
    }
    lib.UnlhaCloseArchive(h);
  }
  readEveryEntry(path);
  close(fd);
  return 0;
}
