/*
 * Judges who besides the administrator can change given paths by walking each one level by level
 * from "/" with lstat, following links as the system resolves them, and records each owning user
 * and each writing group in a PlaceChangers. It also looks up account and group names, and
 * switches the process to a recorded owner's identity and login environment. Judge keeps the
 * collected changers, the place under judgement and a link count for one walk. accountOf feeds
 * userName, takeLoginEnvironment and becomeOwner.
 */
#include "os/identity.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>

namespace os {
namespace {

struct Account {
  QByteArray name;
  gid_t gid = 0;
  QByteArray home;
};

// The buffer starts at the size sysconf suggests, or 16384 where it gives none, and doubles on
// each ERANGE until the entry fits; nullopt where the uid has no entry or the lookup fails
// otherwise.
std::optional<Account> accountOf(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  return Account{QByteArray(found->pw_name), found->pw_gid, QByteArray(found->pw_dir)};
}

// More links than this on one way is a loop, as the system counts (ELOOP).
constexpr int kMostLinks = 40;

// Shares one PlaceChangers across every place it judges, so a user or group already found in an
// earlier place is not added again.
class Judge {
 public:
  explicit Judge(PlaceChangers& changers) : changers_(changers) {}

  // The link count restarts for each place, and "/" is judged first because walk judges only the
  // levels named below it.
  void place(const QString& place) {
    place_ = place;
    links_ = 0;
    std::deque<QByteArray> rest;
    push(rest, QFile::encodeName(place));
    QByteArray current;  // "" is "/"
    level("/");
    walk(current, rest);
  }

 private:
  // Pushes the parts to the front in reverse so the first part comes out first: "a//./b" on rest
  // ["c"] gives ["a", "b", "c"].
  static void push(std::deque<QByteArray>& rest, const QByteArray& path) {
    const QList<QByteArray> parts = path.split('/');
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      if (!it->isEmpty() && *it != ".") rest.push_front(*it);
    }
  }

  // Down the levels as the system resolves the path: ".." goes back to the folder the way
  // really came from, a link goes on where it leads.
  void walk(QByteArray& current, std::deque<QByteArray>& rest) {
    while (!rest.empty()) {
      const QByteArray name = rest.front();
      rest.pop_front();
      // Drops the last part of the way actually taken, not of the link's text: "/a/b" becomes
      // "/a", "/a" becomes "" (the root), and "" stays "".
      if (name == "..") {
        const qsizetype slash = current.lastIndexOf('/');
        current = slash <= 0 ? QByteArray() : current.left(slash);
        continue;
      }
      const QByteArray next = current + '/' + name;
      const std::optional<struct stat> st = level(next);
      // A level that is missing ends the walk, so a missing place is judged only by the levels
      // above it.
      if (!st) return;
      if (!S_ISLNK(st->st_mode)) {
        current = next;
        continue;
      }
      // The 41st link on one walk ends it, as the system would with ELOOP.
      if (++links_ > kMostLinks) return;
      QByteArray target(PATH_MAX, '\0');
      const ssize_t n = ::readlink(next.constData(), target.data(), target.size());
      if (n <= 0) return;
      target.truncate(n);
      // readlink gives no terminating zero, hence the truncate; an absolute target restarts from
      // the root, a relative one from the link's folder, which current still names.
      if (target.startsWith('/')) current.clear();
      push(rest, target);
    }
  }

  std::optional<struct stat> level(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return std::nullopt;
    const QString name = QFile::decodeName(path);
    // A level owned by root adds no user; the link's own level counts for its maker before its
    // target is walked.
    if (st.st_uid != 0) addUser(st, name);
    if (!S_ISLNK(st.st_mode)) {
      // The sticky bit keeps a folder's writers from renaming what others own in it.
      const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
      if (!sticky && (st.st_mode & S_IWGRP) != 0 && st.st_gid != 0)
        addGroup(st.st_gid, false, name);
      if (!sticky && (st.st_mode & S_IWOTH) != 0) addGroup(0, true, name);
    }
    return st;
  }

  void addUser(const struct stat& st, const QString& level) {
    std::vector<PlaceOwner>& users = changers_.users;
    const auto same = [&](const PlaceOwner& o) { return o.uid == st.st_uid; };
    if (std::none_of(users.begin(), users.end(), same)) {
      users.push_back({st.st_uid, st.st_gid, place_, level});
    }
  }

  // Each entry is one gid, or everyone (gid 0, everyone true), kept with the first place and level
  // where it was found.
  void addGroup(gid_t gid, bool everyone, const QString& level) {
    std::vector<PlaceGroup>& groups = changers_.groups;
    const auto same = [&](const PlaceGroup& g) { return g.everyone == everyone && g.gid == gid; };
    if (std::none_of(groups.begin(), groups.end(), same)) {
      groups.push_back({gid, everyone, place_, level});
    }
  }

  PlaceChangers& changers_;
  QString place_;
  int links_ = 0;
};

// errno must still be the failing call's, so this is called straight after that call.
QString failed(const char* step) {
  return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                      QString::fromLocal8Bit(std::strerror(errno)));
}

// True only when real, effective and saved ids all equal the given user and group.
bool holdsOnly(uid_t uid, gid_t gid) {
  uid_t ru = 0, eu = 0, su = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  return ::getresuid(&ru, &eu, &su) == 0 && ::getresgid(&rg, &eg, &sg) == 0 && ru == uid &&
         eu == uid && su == uid && rg == gid && eg == gid && sg == gid;
}

}  // namespace

PlaceChangers whoCanChange(const QStringList& places) {
  PlaceChangers changers;
  Judge judge(changers);
  for (const QString& place : places) {
    if (QDir::isAbsolutePath(place)) judge.place(place);
  }
  return changers;
}

QString userName(uid_t uid) {
  const std::optional<Account> account = accountOf(uid);
  return account ? QString::fromLocal8Bit(account->name) : QString::number(uid);
}

QString groupName(gid_t gid) {
  long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  group entry{};
  group* found = nullptr;
  while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found ? QString::fromLocal8Bit(found->gr_name) : QString::number(gid);
}

// Returns before any variable is set where the account is missing.
bool takeLoginEnvironment(uid_t uid) {
  const std::optional<Account> account = accountOf(uid);
  if (!account) return false;
  ::setenv("HOME", account->home.constData(), 1);
  ::setenv("USER", account->name.constData(), 1);
  ::setenv("LOGNAME", account->name.constData(), 1);
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    ::unsetenv(name);
  }
  // A runtime folder is its user's alone (Qt refuses any other): the given one where it is the
  // user's, else the one the user's session keeps.
  const auto usersFolder = [uid](const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == uid;
  };
  const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray session = "/run/user/" + QByteArray::number(uid);
  // The given folder stays where it is the user's; else the session's folder is used, else none is
  // set.
  if (!usersFolder(given)) {
    if (usersFolder(session)) {
      ::setenv("XDG_RUNTIME_DIR", session.constData(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  return true;
}

bool becomeOwner(const PlaceOwner& owner, QString* why) {
  const std::optional<Account> account = accountOf(owner.uid);
  // An account's own group replaces the level's group; without an account the level's group is
  // used unless it is root's.
  gid_t gid = owner.gid;
  if (account) {
    gid = account->gid;
    if (::initgroups(account->name.constData(), gid) != 0) {
      *why = failed("initgroups");
      return false;
    }
  } else if (gid == 0) {
    // A user the system does not know gets no group of the administrator's.
    *why = QStringLiteral("[%1]のグループがrootです。").arg(owner.level);
    return false;
  } else if (::setgroups(1, &gid) != 0) {
    *why = failed("setgroups");
    return false;
  }
  // Groups first, then the group, then the user: once the user is dropped, no group could be
  // changed anymore.
  if (::setresgid(gid, gid, gid) != 0) {
    *why = failed("setresgid");
    return false;
  }
  if (::setresuid(owner.uid, owner.uid, owner.uid) != 0) {
    *why = failed("setresuid");
    return false;
  }
  // Succeeding in taking back uid 0 or gid 0 means root's rights remain.
  if (::setuid(0) == 0 || ::setgid(0) == 0 || !holdsOnly(owner.uid, gid)) {
    *why = QStringLiteral("rootの権限が残っています。");
    return false;
  }
  return true;
}

}  // namespace os
