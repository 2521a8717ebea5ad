#include "os/paths.h"

#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace os {
namespace {

QString join(const QString& dir, const QString& name) {
  if (dir.isEmpty()) return name;
  return dir.endsWith('/') ? dir + name : dir + "/" + name;
}

// The entry of dir whose name equals name ignoring case and the members of CP932's pairs
// (U+301C and U+FF5E, ...); the exact spelling wins.
QString matchEntry(const QString& dir, const QString& name) {
  const QString exact = join(dir, name);
  if (QFileInfo::exists(exact) || name == "." || name == "..") return exact;
  const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
  const QStringList entries = d.entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  const QString wanted = text::cp932Forms(name);
  for (const QString& e : entries) {
    if (text::cp932Forms(e).compare(wanted, Qt::CaseInsensitive) == 0) return join(dir, e);
  }
  return QString();
}

// Whether the system refuses the access for want of permission, judged with the effective ids
// as the opening of a file would be; a read-only file system or a missing name is no refusal.
bool refused(const QString& path, int mode) {
  if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0) {
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

}  // namespace

QString findExisting(const QString& path) {
  if (path.isEmpty()) return QString();
  if (QFileInfo::exists(path)) return path;
  const QString clean = QDir::cleanPath(path);
  QString current = clean.startsWith('/') ? QStringLiteral("/") : QString();
  for (const QString& part : clean.split('/', Qt::SkipEmptyParts)) {
    current = matchEntry(current, part);
    if (current.isEmpty()) return QString();
  }
  return current;
}

QString resolvePath(const QString& path) {
  const QString found = findExisting(path);
  if (!found.isEmpty()) return found;
  const QFileInfo info(path);
  const QString dir = findExisting(info.path());
  return dir.isEmpty() ? path : join(dir, info.fileName());
}

bool exists(const QString& path) { return !findExisting(path).isEmpty(); }

namespace {

struct ExistingPart {
  QString found;  // as on disk; "" when nothing of the path exists
  QString rest;   // "/"-led
};

ExistingPart existingPart(const QString& path) {
  QString head = QDir::cleanPath(path);
  QString rest;
  while (!head.isEmpty()) {
    const QString found = findExisting(head);
    if (!found.isEmpty()) return {found, rest};
    const qsizetype slash = head.lastIndexOf('/');
    if (slash < 0 || head == QStringLiteral("/")) break;
    rest.prepend(head.mid(slash));
    head = slash == 0 ? QStringLiteral("/") : head.left(slash);
  }
  return {};
}

}  // namespace

QString existingSpelling(const QString& path) {
  const ExistingPart part = existingPart(path);
  return part.found.isEmpty() ? QDir::cleanPath(path) : QDir::cleanPath(part.found + part.rest);
}

QString realPath(const QString& path) {
  const ExistingPart part = existingPart(path);
  if (part.found.isEmpty()) return QString();
  // A dangling link is found by its entry but has no canonical path.
  const QString real = QFileInfo(part.found).canonicalFilePath();
  return real.isEmpty() ? QString() : QDir::cleanPath(real + part.rest);
}

QString refusedPlace(const QString& path, Access want) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QString current = QStringLiteral("/");
  for (const QString& part : clean.split('/', Qt::SkipEmptyParts)) {
    // A file in the way of a folder is no question of permission.
    if (!QFileInfo(current).isDir()) return QString();
    if (refused(current, X_OK)) return current;
    const QString next = matchEntry(current, part);
    if (next.isEmpty()) {
      return want == Access::Write && refused(current, W_OK | X_OK) ? current : QString();
    }
    current = next;
  }
  const int mode = want == Access::Read ? R_OK : W_OK;
  const int folder = QFileInfo(current).isDir() ? X_OK : 0;
  return refused(current, mode | folder) ? current : QString();
}

}  // namespace os
