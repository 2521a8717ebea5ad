#include "settings/file.h"

#include "os/dbfiles.h"
#include "os/files.h"
#include "os/lock.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/temporaries.h"
#include "text/escape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace settings {
namespace {

// Other writers hold the lock only for one read and one write of a small file.
constexpr int kLockWaitMs = 10000;

constexpr QFileDevice::Permissions kOthersAccess = QFileDevice::ReadGroup |
                                                   QFileDevice::WriteGroup |
                                                   QFileDevice::ReadOther | QFileDevice::WriteOther;

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

Section* findSection(Contents& contents, const QString& name) {
  for (Section& s : contents) {
    if (same(s.name, name)) return &s;
  }
  return nullptr;
}

const Section* findSection(const Contents& contents, const QString& name) {
  for (const Section& s : contents) {
    if (same(s.name, name)) return &s;
  }
  return nullptr;
}

void put(Entries& entries, const QString& key, const QString& value) {
  for (auto& [k, v] : entries) {
    if (same(k, key)) {
      v = value;
      return;
    }
  }
  entries.emplace_back(key, value);
}

QString escapeValue(const QString& text) { return text::escapeLine(text); }

QString escapeKey(const QString& key) {
  QString out;
  for (qsizetype i = 0; i < key.size(); ++i) {
    const QChar c = key.at(i);
    if (c == QLatin1Char('=') || (i == 0 && QStringView(u"[#;").contains(c))) {
      out += QLatin1Char('\\');
      out += c;
    } else {
      text::escapeChar(out, c);
    }
  }
  return out;
}

QString escapeSection(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c == QLatin1Char(']')) {
      out += QLatin1String("\\]");
    } else {
      text::escapeChar(out, c);
    }
  }
  return out;
}

// An unknown escape is kept whole, so a hand-written path such as C:\dir survives.
QString unescape(QStringView raw) { return *text::unescapeLine(raw, u"=[]#;", false); }

// Position of the first occurrence of c that no backslash escapes, or -1.
qsizetype findUnescaped(QStringView line, QChar c, qsizetype from) {
  for (qsizetype i = from; i < line.size(); ++i) {
    if (line.at(i) == QLatin1Char('\\')) {
      ++i;
    } else if (line.at(i) == c) {
      return i;
    }
  }
  return -1;
}

QString describe(const char* what, const QString& path) {
  return QString::fromUtf8(what).arg(QDir::toNativeSeparators(path));
}

// Each missing folder is made with its final mode, so it is never open to others, not even
// for a moment.
bool makeOwnersFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return true;
  const QString parent = QFileInfo(folder).path();
  if (parent != folder && !makeOwnersFolder(parent)) return false;
  // Another program may have made it meanwhile.
  return os::makeFolder(folder, os::Sharing::OwnerOnly);
}

// Read by the rule the writes keep: a link another user made would copy what it leads to into
// a file of that user's at the next write.
QString readablePath(const QString& path) {
  QString refused;
  const QString real = os::followedPath(path, &refused);
  if (!refused.isEmpty()) throw Error(kErrPermission, text::refusalText(refused));
  return real;
}

Error unreadable(const QString& path, const QString& why) {
  return Error(kErrPermission, describe("設定ファイル %1 を読み込めません。", path) +
                                   QStringLiteral(" (") + why + QLatin1Char(')'));
}

}  // namespace

Contents parse(const QString& text) {
  Contents contents;
  Section* current = nullptr;
  QStringView all(text);
  if (all.startsWith(QChar(0xFEFF))) all = all.mid(1);
  for (QStringView line : all.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
      continue;
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype end = findUnescaped(line, QLatin1Char(']'), 1);
      const QString name = unescape(line.mid(1, end < 0 ? -1 : end - 1));
      current = findSection(contents, name);
      if (!current) current = &contents.emplace_back(Section{name, {}});
      continue;
    }
    const qsizetype eq = findUnescaped(line, QLatin1Char('='), 0);
    if (eq <= 0) continue;
    if (!current) current = &contents.emplace_back(Section{QString(), {}});
    put(current->entries, unescape(line.left(eq)), unescape(line.mid(eq + 1)));
  }
  return contents;
}

QString serialize(const Contents& contents) {
  QString out = QStringLiteral(
      "# Settings of the VQ suite's programs (UTF-8). Programs rewrite this file and drop\n"
      "# comments; see the settings store of VQM for the layout.\n");
  for (const Section& s : contents) {
    out += QLatin1Char('\n');
    out += QLatin1Char('[') + escapeSection(s.name) + QLatin1String("]\n");
    for (const auto& [key, value] : s.entries) {
      out += escapeKey(key) + QLatin1Char('=') + escapeValue(value) + QLatin1Char('\n');
    }
  }
  return out;
}

SettingsFile::SettingsFile(QString path, Protection protection)
    : path_(std::move(path)), protection_(protection) {}

void SettingsFile::checkProtection() const {
  if (protection_ != Protection::OwnerOnly) return;
  const QFileInfo info(path_);
  if (info.exists() && (info.permissions() & kOthersAccess)) {
    throw Error(kErrPermission,
                describe("設定ファイル %1 は所有者以外も読み書きできるため使えません。"
                         "所有者だけが読み書きできるようにしてください (chmod 600)。",
                         path_));
  }
}

Contents SettingsFile::read() const {
  checkProtection();
  const QString real = readablePath(path_);
  QByteArray bytes;
  const os::FileResult r = os::readWholeFile(real, &bytes);
  if (!r.ok()) {
    // A file the system refuses is no missing one: its values are there, only not for us.
    const QString place = os::refusedPlace(path_, os::Access::Read);
    if (!place.isEmpty()) throw Error(kErrPermission, text::refusalText(place));
    if (QFileInfo::exists(real)) throw unreadable(path_, r.message);
    return {};
  }
  return parse(QString::fromUtf8(bytes));
}

std::optional<QString> SettingsFile::value(const QString& section, const QString& key) const {
  const Contents contents = read();
  const Section* s = findSection(contents, section);
  if (!s) return std::nullopt;
  for (const auto& [k, v] : s->entries) {
    if (same(k, key)) return v;
  }
  return std::nullopt;
}

Entries SettingsFile::section(const QString& section) const {
  const Contents contents = read();
  const Section* s = findSection(contents, section);
  return s ? s->entries : Entries();
}

void SettingsFile::write(const Contents& contents) const {
  // A private file gets its mode before the first byte goes in; a machine-wide file keeps the
  // mode it has.
  const os::FileResult r =
      os::writeFileAtomic(path_, serialize(contents).toUtf8(), protection_ != Protection::Normal);
  switch (r.failure) {
    case os::FileFailure::None:
      return;
    case os::FileFailure::DiskFull:
      throw Error(
          kErrDiskFull,
          describe("ディスクの空き容量が不足しているため、設定ファイル %1 に書き込めません。",
                   path_));
    case os::FileFailure::Open:
    case os::FileFailure::Write:
      throw Error(r.failure == os::FileFailure::Open ? kErrPermission : kErrPathAccess,
                  describe("設定ファイル %1 に書き込めません。", path_) + QStringLiteral(" (") +
                      r.message + QLatin1Char(')'));
  }
}

// Every writer of the file holds its lock: a temporary file for it that is found then is one
// that a killed writer left.
void SettingsFile::removeLeftTemporaries() const {
  const QFileInfo info(path_);
  os::forEachTemporaryIn(info.absolutePath(),
                         [&](const os::Temporary& t, const QString& held, const QString&) {
                           if (t.kind == os::Temporary::Kind::File && t.of == info.fileName()) {
                             os::removeTemporary(held);
                           }
                         });
}

template <typename Change>
bool SettingsFile::modify(Change change) {
  const QString folder = QFileInfo(path_).absolutePath();
  const bool made =
      protection_ == Protection::Private ? makeOwnersFolder(folder) : os::makeFolders(folder);
  if (!made) {
    throw Error(kErrPathAccess, describe("設定フォルダ %1 を作れません。", folder));
  }
  os::FileLock lock(path_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) {
    throw Error(
        kErrPathAccess,
        lock.error().isEmpty()
            ? describe("設定ファイル %1 を他のプログラムが書き込み中のため、書き込めません。",
                       path_)
            : describe("設定ファイル %1 のロックを作れないため、書き込めません。", path_) +
                  QStringLiteral(" (") + lock.error() + QLatin1Char(')'));
  }
  removeLeftTemporaries();
  // Read again inside the lock: another program may have written since our last read.
  checkProtection();
  Contents contents;
  const QString real = readablePath(path_);
  if (QFileInfo::exists(real)) {
    QByteArray bytes;
    const os::FileResult r = os::readWholeFile(real, &bytes);
    if (!r.ok()) throw unreadable(path_, r.message);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Rewriting a file we cannot read faithfully would lose what it holds.
    if (decoder.hasError()) {
      throw Error(
          kErrPathAccess,
          describe("設定ファイル %1 は UTF-8 のテキストではないため、書き込めません。", path_));
    }
    contents = parse(text);
  }
  if (!change(contents)) return false;
  write(contents);
  return true;
}

QString SettingsFile::valueOrSetDefault(const QString& section, const QString& key,
                                        const QString& def, const ReadRule& rule) {
  // Where nothing needs writing, nothing is locked: a store this program cannot write still
  // serves its values, and a program polling a value keeps no writer waiting.
  if (const std::optional<QString> stored = value(section, key)) {
    if (std::optional<QString> read = rule(*stored)) return *std::move(read);
    if (*stored == def) return def;
  }
  QString found = def;
  modify([&](Contents& contents) {
    Section* s = findSection(contents, section);
    if (!s) s = &contents.emplace_back(Section{section, {}});
    for (const auto& [k, v] : s->entries) {
      if (!same(k, key)) continue;
      if (std::optional<QString> read = rule(v)) {
        found = *std::move(read);
        return false;
      }
      if (v == def) return false;
    }
    put(s->entries, key, def);
    return true;
  });
  return found;
}

void SettingsFile::setValue(const QString& section, const QString& key, const QString& value) {
  modify([&](Contents& contents) {
    Section* s = findSection(contents, section);
    if (!s) s = &contents.emplace_back(Section{section, {}});
    for (const auto& [k, v] : s->entries) {
      if (same(k, key) && v == value) return false;
    }
    put(s->entries, key, value);
    return true;
  });
}

bool SettingsFile::remove(const QString& section, const QString& key) {
  return modify([&](Contents& contents) {
    for (auto s = contents.begin(); s != contents.end(); ++s) {
      if (!same(s->name, section)) continue;
      if (key.isEmpty()) {
        contents.erase(s);
        return true;
      }
      for (auto e = s->entries.begin(); e != s->entries.end(); ++e) {
        if (same(e->first, key)) {
          s->entries.erase(e);
          return true;
        }
      }
      return false;
    }
    return false;
  });
}

}  // namespace settings
