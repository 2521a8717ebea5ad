#include "os/identity.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace os {
namespace {

struct Account {
  QByteArray name;
  gid_t gid = 0;
};

std::optional<Account> accountOf(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  return Account{QByteArray(found->pw_name), found->pw_gid};
}

// The nearest level of path that exists: where a missing place would be made.
QByteArray nearestLevel(const QString& path, struct stat* st) {
  QByteArray level = QFile::encodeName(QDir::cleanPath(path));
  while (::lstat(level.constData(), st) != 0) {
    if ((errno != ENOENT && errno != ENOTDIR) || level == "/") return {};
    const qsizetype slash = level.lastIndexOf('/');
    level = slash <= 0 ? QByteArray("/") : level.left(slash);
  }
  return level;
}

void add(std::vector<PlaceOwner>& owners, const struct stat& st, const QByteArray& level) {
  if (st.st_uid == 0) return;
  const auto same = [&](const PlaceOwner& o) { return o.uid == st.st_uid; };
  if (std::none_of(owners.begin(), owners.end(), same)) {
    owners.push_back({st.st_uid, st.st_gid, QFile::decodeName(level)});
  }
}

QString failed(const char* step) {
  return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                      QString::fromLocal8Bit(std::strerror(errno)));
}

bool holdsOnly(uid_t uid, gid_t gid) {
  uid_t ru = 0, eu = 0, su = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  return ::getresuid(&ru, &eu, &su) == 0 && ::getresgid(&rg, &eg, &sg) == 0 && ru == uid &&
         eu == uid && su == uid && rg == gid && eg == gid && sg == gid;
}

}  // namespace

std::vector<PlaceOwner> otherOwners(const QStringList& places) {
  std::vector<PlaceOwner> owners;
  for (const QString& place : places) {
    if (!QDir::isAbsolutePath(place)) continue;
    struct stat st {};
    const QByteArray level = nearestLevel(place, &st);
    if (level.isEmpty()) continue;
    add(owners, st, level);
    struct stat target {};
    if (S_ISLNK(st.st_mode) && ::stat(level.constData(), &target) == 0) {
      add(owners, target, level);
    }
  }
  return owners;
}

QString userName(uid_t uid) {
  const std::optional<Account> account = accountOf(uid);
  return account ? QString::fromLocal8Bit(account->name) : QString::number(uid);
}

bool becomeOwner(const PlaceOwner& owner, QString* why) {
  const std::optional<Account> account = accountOf(owner.uid);
  gid_t gid = owner.gid;
  if (account) {
    gid = account->gid;
    if (::initgroups(account->name.constData(), gid) != 0) {
      *why = failed("initgroups");
      return false;
    }
  } else if (gid == 0) {
    // A user the system does not know gets no group of the administrator's.
    *why = QStringLiteral("[%1]のグループがrootです。").arg(owner.place);
    return false;
  } else if (::setgroups(1, &gid) != 0) {
    *why = failed("setgroups");
    return false;
  }
  if (::setresgid(gid, gid, gid) != 0) {
    *why = failed("setresgid");
    return false;
  }
  if (::setresuid(owner.uid, owner.uid, owner.uid) != 0) {
    *why = failed("setresuid");
    return false;
  }
  if (::setuid(0) == 0 || ::setgid(0) == 0 || !holdsOnly(owner.uid, gid)) {
    *why = QStringLiteral("rootの権限が残っています。");
    return false;
  }
  return true;
}

}  // namespace os
