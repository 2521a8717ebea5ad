// The built vqm run by the administrator on an installation whose owner put symbolic links at
// the names a run writes, leading to files and folders of the administrator's: the run never
// writes through them, hands nothing outside the installation to the owner, and the owner's
// next run ends normally. A link the owner made to what the owner owns is followed by anyone.

#include "run_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "sample/installation.h"
#include "settings/store.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace vqmtest;

namespace {

constexpr uid_t kOwner = 65534;  // the user nobody, as support/unprivileged.h runs it

struct Stat {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  QByteArray bytes;
  bool operator==(const Stat&) const = default;
};

Stat statOf(const QString& path) {
  Stat s;
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s = {st.st_uid, st.st_gid, st.st_mode & 07777, {}};
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) s.bytes = f.readAll();
  return s;
}

QStringList entries(const QString& dir) {
  QStringList names;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names << it.next();
  names.sort();
  return names;
}

// What below dir belongs to someone other than the owner.
QStringList notTheOwners(const QString& dir, const QString& skip) {
  QStringList names;
  for (const QString& name : entries(dir)) {
    struct stat st {};
    if (name == skip || ::lstat(QFile::encodeName(name).constData(), &st) != 0) continue;
    if (st.st_uid != kOwner) names << name;
  }
  return names;
}

QString logFolder(const sample::Layout& l) {
  return l.commonAppData + QStringLiteral("/Morvanti/メンテナンス/VQ/VQM");
}

// The trace's names for the next minutes: it is named by the second the run starts.
QStringList traceNames(const sample::Layout& l) {
  QStringList names;
  const QDateTime now = QDateTime::currentDateTime();
  for (int s = -5; s < 300; ++s) {
    names << logFolder(l) + "/VQM_" + now.addSecs(s).toString("yyMMdd-HHmmss") + ".log";
  }
  return names;
}

class VqmLinks : public VqmTest {
 protected:
  // A link of the owner's at name, leading to target.
  static void plantLink(const QString& target, const QString& name) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
    const QByteArray link = QFile::encodeName(name);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0)
        << name.toStdString();
    ASSERT_EQ(::lchown(link.constData(), kOwner, kOwner), 0);
  }

  // The chained step is prepared by the caller, before its links are made: the preparing
  // writes the settings as this process.
  static int run(const sample::Layout& l, bool asOwner, QString* err, int operation = 0) {
    QProcess p;
    startProgram(p, l, {"r" + QString::number(operation), l.menteDir}, asOwner);
    EXPECT_TRUE(p.waitForFinished(120000));
    *err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
  }
};

// One name of each kind that a run writes, linked by the owner to a file of the
// administrator's outside the installation (or to a missing name in a folder of the
// administrator's). A file the run replaces whole replaces the link; any other is refused
// with a line that names the link.
TEST_F(VqmLinks, TheAdministratorsRunNeverWritesThroughTheOwnersLinks) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  using Names = QStringList (*)(const sample::Layout&);
  const auto weekdayLogs = [](const sample::Layout& l) {
    QStringList names;
    for (int day = 1; day <= 7; ++day) names << logFolder(l) + QString("/VQS%1.log").arg(day);
    return names;
  };
  enum Target { Own, Dated, Copied, Missing };  // what the link leads to
  struct Case {
    const char* kind;
    Names names;
    Target target;
    bool replaced;  // the run replaces the file whole
  } const cases[] = {
      {"text file", [](const sample::Layout& l) { return QStringList{l.appPath + "/VqmWork.txt"}; },
       Own, true},
      {"text file still to be made",
       [](const sample::Layout& l) { return QStringList{l.appPath + "/VqmBackups.txt"}; }, Missing,
       true},
      // Today's log is appended to; another day's is replaced.
      {"appended log", weekdayLogs, Dated, false},
      {"replaced log", weekdayLogs, Own, true},
      {"trace",
       [](const sample::Layout& l) {
         QFile mark(l.appPath + "/Test.txt");
         EXPECT_TRUE(mark.open(QIODevice::WriteOnly));
         return traceNames(l);
       },
       Own, true},
      // The settings are not read through the link either: the run would write what it leads
      // to into the owner's new file.
      {"per-user settings",
       [](const sample::Layout& l) {
         return QStringList{settings::Store(l.locations()).userFile("VQ")};
       },
       Copied, false},
      {"data file", [](const sample::Layout& l) { return QStringList{l.userFile()}; }, Copied,
       false},
      {"journal", [](const sample::Layout& l) { return QStringList{l.userFile() + "-journal"}; },
       Own, false},
      {"file in the work folder",
       [](const sample::Layout& l) { return QStringList{l.appPath + "/Temp/Mainte.txt"}; }, Own,
       true},
      {"escape archive",
       [](const sample::Layout& l) { return QStringList{l.backDir + "/VqEscape00.lzh"}; }, Own,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString n = QString::number(&c - cases);
    const sample::Layout l = installWithProgram(path(n));
    ASSERT_TRUE(QDir().mkpath(logFolder(l)));
    sample::prepareChainedStep(l, 0);
    const QStringList names = c.names(l);
    const QString outside = path("outside" + n);
    const QString aside = path("aside" + n);
    ASSERT_TRUE(QDir().mkpath(outside) && QDir().mkpath(aside));
    const QString target = outside + "/root.txt";
    if (c.target == Copied) {
      ASSERT_TRUE(QFile::copy(names.front(), target));
      ASSERT_TRUE(QFile::rename(names.front(), aside + "/kept"));
    } else {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.target == Dated ? QDate::currentDate().toString("yyyyMMdd").toLatin1() + "\r\n"
                                : QByteArray("root's own\n"));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    giveTreeToUnprivilegedUser(appPath(), l.dir);
    for (const QString& name : names) {
      plantLink(c.target == Missing ? outside + "/made" : target, name);
    }
    const Stat before = statOf(target);
    const QStringList outsideBefore = entries(outside);

    QString err;
    run(l, false, &err);
    EXPECT_EQ(statOf(target), before) << err.toStdString();
    EXPECT_EQ(entries(outside), outsideBefore);
    EXPECT_EQ(notTheOwners(l.dir, l.recordFile), QStringList{});
    // A file replaced whole took the place of its link; any other link is named as refused.
    qsizetype replaced = 0;
    qsizetype named = 0;
    for (const QString& name : names) {
      if (!QFileInfo(name).isSymLink()) {
        ++replaced;
        continue;
      }
      named += err.count("[" + name + "]へのｱｸｾｽが拒否されました。");
      ASSERT_TRUE(QFile::remove(name));
    }
    EXPECT_EQ(replaced, c.replaced ? 1 : 0) << err.toStdString();
    if (c.replaced) {
      EXPECT_EQ(named, 0) << err.toStdString();
    } else {
      EXPECT_GE(named, 1) << err.toStdString();
    }
    if (c.target == Copied && !QFileInfo::exists(names.front())) {
      ASSERT_TRUE(QFile::rename(aside + "/kept", names.front()));
      ASSERT_EQ(::chown(QFile::encodeName(names.front()).constData(), kOwner, kOwner), 0);
    }

    sample::prepareChainedStep(l, 0);
    EXPECT_EQ(run(l, true, &err), 0) << err.toStdString();
    EXPECT_EQ(settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo"), "0013");
  }
}

// The owner's own links, to a folder and a file of the owner's outside the installation, are
// followed whoever runs.
TEST_F(VqmLinks, TheOwnersLinksToWhatTheOwnerOwnsAreFollowed) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  for (const bool asOwner : {false, true}) {
    SCOPED_TRACE(asOwner ? "the owner's run" : "the administrator's run");
    const QString n = asOwner ? "owner" : "admin";
    const sample::Layout l = installWithProgram(path(n));
    const QString work = path(n + "-work");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir(l.appPath + "/Temp").removeRecursively());
    const QString text = path(n + "-VqmWork.txt");
    ASSERT_TRUE(QFile(text).open(QIODevice::WriteOnly));
    sample::prepareChainedStep(l, 0);
    giveTreeToUnprivilegedUser(appPath(), l.dir);
    giveTreeToUnprivilegedUser(appPath(), work);
    ASSERT_EQ(::chown(QFile::encodeName(text).constData(), kOwner, kOwner), 0);
    shareWithOthers(appPath(), text, true);
    plantLink(work, l.appPath + "/Temp");
    plantLink(text, l.appPath + "/VqmWork.txt");

    QString err;
    EXPECT_EQ(run(l, asOwner, &err), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("ｱｸｾｽが拒否されました")) << err.toStdString();
    EXPECT_TRUE(QFileInfo(l.appPath + "/Temp").isSymLink());
    EXPECT_TRUE(QFileInfo(l.appPath + "/VqmWork.txt").isSymLink());
    EXPECT_GT(QFileInfo(text).size(), 0);
    EXPECT_EQ(statOf(text).uid, kOwner);
    EXPECT_EQ(settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo"), "0013");
  }
}

// The owner's run meets, in the place of a folder it writes into, a link that a third user
// made to a folder of the owner's: the run does not follow it, and the line that says what
// could not be written names the link. Run by the owner, so that it holds whoever runs the
// tests' program.
TEST_F(VqmLinks, AFolderLinkTheRunMayNotFollowIsNamed) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  constexpr uid_t kStranger = 65533;  // a user with no account, neither the owner nor root
  struct Case {
    const char* kind;
    int operation;
    QString (*folder)(const sample::Layout&);
  } const cases[] = {
      {"backup folder", 0, [](const sample::Layout& l) { return l.backDir; }},
      // The unit-price revision's escape backup writes its list there first.
      {"work folder", 2, [](const sample::Layout& l) { return l.appPath + "/Temp"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString n = QString::number(&c - cases);
    const sample::Layout l = installWithProgram(path(n));
    sample::prepareChainedStep(l, c.operation);
    const QString folder = c.folder(l);
    const QString aside = path("aside" + n);
    if (QFileInfo::exists(folder)) {
      ASSERT_TRUE(QDir().rename(folder, aside));
    } else {
      ASSERT_TRUE(QDir().mkpath(aside));
    }
    giveTreeToUnprivilegedUser(appPath(), l.dir);
    giveTreeToUnprivilegedUser(appPath(), aside);
    const QByteArray link = QFile::encodeName(folder);
    ASSERT_EQ(::symlink(QFile::encodeName(aside).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), kStranger, kStranger), 0);
    const QStringList asideBefore = entries(aside);

    QString err;
    EXPECT_EQ(run(l, true, &err, c.operation), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("[" + folder + "]へのｱｸｾｽが拒否されました。")) << err.toStdString();
    EXPECT_EQ(entries(aside), asideBefore);
  }
}

}  // namespace
