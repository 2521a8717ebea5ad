#include "os/identity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../text/qt_print.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr uid_t kOther = 65533;
constexpr uid_t kThird = 65532;

// The owners of the places: a missing place is judged by the nearest level above it that is
// there, a link by its maker and by what it leads to, and each user counts once, with the first
// place found to be theirs; the administrator's places count for no one.
TEST(OtherOwners, AreJudgedByTheNearestLevelAndByBothEndsOfALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give files away";
  QTemporaryDir dir;
  const QString others = dir.filePath("others");
  const QString thirds = dir.filePath("thirds");
  const QString roots = dir.filePath("roots");
  for (const QString& folder : {others, thirds, roots}) ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chown(QFile::encodeName(others).constData(), kOther, 100), 0);
  ASSERT_EQ(::chown(QFile::encodeName(thirds).constData(), kThird, 101), 0);
  const QString link = dir.filePath("link");
  ASSERT_EQ(::symlink(QFile::encodeName(roots).constData(), QFile::encodeName(link).constData()),
            0);
  ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kThird, kThird), 0);

  struct Case {
    const char* name;
    QStringList places;
    std::vector<std::pair<uid_t, QString>> owners;
  } const cases[] = {
      {"the administrator's", {roots, roots + "/missing/deeper"}, {}},
      {"a missing place", {others + "/missing/deeper"}, {{kOther, others}}},
      {"once each", {others, roots, others + "/x", thirds}, {{kOther, others}, {kThird, thirds}}},
      {"a link of another's to the administrator's folder", {link}, {{kThird, link}}},
      {"a place that is no path", {"", "relative/path"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<uid_t, QString>> found;
    for (const os::PlaceOwner& o : os::otherOwners(c.places)) found.emplace_back(o.uid, o.place);
    EXPECT_EQ(found, c.owners);
  }
  const std::vector<os::PlaceOwner> owners = os::otherOwners({others});
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0].gid, 100u);
}

}  // namespace
