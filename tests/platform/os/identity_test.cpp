#include "os/identity.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "../text/qt_print.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr uid_t kOther = 65533;
constexpr uid_t kThird = 65532;
constexpr gid_t kGroup = 100;

void own(const QString& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void link(const QString& target, const QString& name, uid_t maker) {
  const QByteArray at = QFile::encodeName(name);
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), at.constData()), 0);
  ASSERT_EQ(::lchown(at.constData(), maker, maker), 0);
}

// Who can change a place: every level from "/" down counts, each link on the way by its maker
// and by the levels it leads through; a user who owns a level, a group other than root's or
// everyone that may write one without the sticky bit. Each counts once, with the first place
// and level found; a missing place counts by the levels that are there.
TEST(WhoCanChange, EveryLevelAndEveryLinkOnTheWayCounts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files away";
  QTemporaryDir dir;
  const QString top = dir.path();
  for (const char* folder : {"roots/deep", "others/roots", "thirds", "shared/roots", "open/roots",
                             "sticky/roots", "sticky/others", "elsewhere/roots"}) {
    ASSERT_TRUE(QDir().mkpath(top + "/" + folder));
  }
  own(top + "/others", kOther, kGroup, 0755);
  own(top + "/thirds", kThird, kGroup, 0755);
  own(top + "/shared", 0, kGroup, 0775);
  own(top + "/open", 0, 0, 0777);
  own(top + "/sticky", 0, kGroup, 01777);
  own(top + "/sticky/others", kOther, kOther, 0755);
  own(top + "/elsewhere", kOther, kGroup, 0755);
  // Links of the administrator's and of others', at a middle level and at the last.
  link(top + "/elsewhere", top + "/roots/to-others", 0);
  link(top + "/roots", top + "/roots/thirds-link", kThird);
  link("../others/roots", top + "/roots/relative", 0);
  link(top + "/roots/loop", top + "/roots/loop", 0);

  struct Case {
    const char* name;
    QStringList places;
    std::vector<std::pair<uid_t, QString>> users = {};  // with the level found
    std::vector<std::pair<long, QString>> groups = {};  // gid, -1 for everyone
  } const cases[] = {
      {"the administrator's, missing or not", {top + "/roots", top + "/roots/deep/missing/x"}},
      {"the sticky bit of a folder of the administrator's", {top + "/sticky/roots"}},
      {"a level above the place", {top + "/others/roots/missing"}, {{kOther, top + "/others"}}},
      {"each user once",
       {top + "/others/roots", top + "/thirds", top + "/others"},
       {{kOther, top + "/others"}, {kThird, top + "/thirds"}}},
      {"a user's folder in a sticky one",
       {top + "/sticky/others/x"},
       {{kOther, top + "/sticky/others"}}},
      {"a link of the administrator's to another's folder, at a middle level",
       {top + "/roots/to-others/roots"},
       {{kOther, top + "/elsewhere"}}},
      {"a link of another's to the administrator's folder",
       {top + "/roots/thirds-link/deep"},
       {{kThird, top + "/roots/thirds-link"}}},
      {"a relative link goes from where it is",
       {top + "/roots/relative"},
       {{kOther, top + "/others"}}},
      {"a group's and everyone's folders",
       {top + "/shared/roots", top + "/open/roots"},
       {},
       {{kGroup, top + "/shared"}, {-1, top + "/open"}}},
      {"a way back out of a link",
       {top + "/roots/to-others/../roots"},
       {{kOther, top + "/elsewhere"}}},
      {"a link that leads to itself", {top + "/roots/loop/x"}},
      {"no path", {"", "relative/path"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const os::PlaceChangers found = os::whoCanChange(c.places);
    std::vector<std::pair<uid_t, QString>> users;
    for (const os::PlaceOwner& o : found.users) users.emplace_back(o.uid, o.level);
    std::vector<std::pair<long, QString>> groups;
    for (const os::PlaceGroup& g : found.groups)
      groups.emplace_back(g.everyone ? -1L : static_cast<long>(g.gid), g.level);
    EXPECT_EQ(users, c.users);
    EXPECT_EQ(groups, c.groups);
  }
  const os::PlaceChangers found = os::whoCanChange({top + "/roots/x", top + "/others/roots"});
  ASSERT_EQ(found.users.size(), 1u);
  EXPECT_EQ(found.users[0].gid, kGroup);
  EXPECT_EQ(found.users[0].place, top + "/others/roots");
}

// The login environment of an account replaces the per-user folders of the environment as
// given; a user without an account keeps it.
TEST(TakeLoginEnvironment, GivesTheAccountsHomeAndNoneOfTheGivenPerUserFolders) {
  const uid_t uid = ::getuid();
  std::vector<std::pair<const char*, std::optional<QByteArray>>> kept;
  for (const char* name : {"HOME", "USER", "LOGNAME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                           "XDG_RUNTIME_DIR", "VQM_SYSTEM_CONFIG"}) {
    kept.emplace_back(
        name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  }
  const auto restore = qScopeGuard([&] {
    for (const auto& [name, value] : kept) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  });
  qputenv("XDG_CONFIG_HOME", "/given/config");
  qputenv("XDG_DATA_HOME", "/given/data");
  qputenv("XDG_RUNTIME_DIR", "/given/run");
  qputenv("VQM_SYSTEM_CONFIG", "/machine");
  EXPECT_FALSE(os::takeLoginEnvironment(65531));
  EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), "/given/config");
  ASSERT_TRUE(os::takeLoginEnvironment(uid));
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
  EXPECT_NE(qgetenv("XDG_RUNTIME_DIR"), "/given/run");
  EXPECT_EQ(qgetenv("VQM_SYSTEM_CONFIG"), "/machine");
  EXPECT_EQ(QFile::decodeName(qgetenv("USER")), os::userName(uid));
}

}  // namespace
