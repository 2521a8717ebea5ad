// Files removed, renamed, copied and linked around os/dbfiles in every spelling the check must
// see through; each function stands for one. dropMarker's call is one the list allows. The
// spellings are the point: no formatter rewrites them.
// clang-format off

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::filesystem::path pathOf(const QString& name) { return name.toStdString(); }

}  // namespace

void dropMarker(const QString& marker) { QFile::remove(marker); }

void dropLock(const QString& lock) { QFile::remove(lock); }

void aliased(const QString& list) {
  std::error_code e;
  fs::remove(pathOf(list), e);
}

void usingNamespace(const QString& from, const QString& to) {
  using namespace std::filesystem;
  std::error_code e;
  rename(pathOf(from), pathOf(to), e);
}

void splitAfterTheName(const QString& list) {
  QFile::remove
      (list);
}

void splitQualified(const QString& from, const QString& to) {
  std::error_code e;
  std::filesystem::copy_file
      (pathOf(from), pathOf(to), std::filesystem::copy_options::none, e);
}

void braced(const QString& from, const QString& to) { QFile{from}.copy(to); }

void inAVariable(const QString& from, const QString& to) {
  auto file = QFile(from);
  file.rename(to);
}

void behindAPointer(const QString& from, const QString& to) {
  const auto file = std::make_unique<QFile>(from);
  file->link(to);
}

QDir folderOf(const QString& path);

void aFolderReturned(const QString& path) { folderOf(path).remove(QStringLiteral("list.mdb")); }

// The list allows one call here; the second, on the same line, is one more.
void secondOnTheLine(const QString& marker, const QString& list) { QFile::remove(marker); QFile::remove(list); }

void rawRename(const char* from, const char* to) {
  ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
}

void rawUnlink(const char* list) { syscall(SYS_unlink, list); }

void systemPointer(const char* list) {
  int (*drop)(const char*) = &::unlink;
  drop(list);
}

void qtPointer(const QString& list) {
  bool (*drop)(const QString&) = &QFile::remove;
  drop(list);
}

// A table of them, filled before the program starts.
extern int (*const kRemovers[])(const char*);
int (*const kRemovers[])(const char*) = {&std::remove};

void qtInline(const QString& list) { QFile::remove(pathOf(list)); }

// Defined in every object that uses it and called there, as an inline that is not inlined.
[[gnu::noipa]] inline bool dropQuietly(const QString& list) { return QFile::remove(list); }

void throughAnInline(const QString& list) { dropQuietly(list); }
