// The built vqm run by the administrator on an installation whose owner put symbolic links at
// the names a run writes, leading to files and folders of the administrator's: the run is the
// owner's (it took the owner's identity at its start), so the system judges every path as the
// owner's own run, and the owner's links or races lead nowhere the owner could not go. The
// owner's next run ends normally. A link the owner made to what the owner owns is followed by
// anyone.

#include "run_fixture.h"
#include "support/file_state.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "lha/lha.h"
#include "sample/datasets.h"
#include "sample/installation.h"
#include "sample/maintelog.h"
#include "settings/store.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace vqmtest;

namespace {

constexpr uid_t kOwner = kNobody;

// What below dir belongs to someone other than the owner.
QStringList notTheOwners(const QString& dir, const QString& skip) {
  QStringList names;
  for (const QString& name : entriesBelow(dir)) {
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

  using Meanwhile = std::function<void(const std::atomic<bool>& stop)>;

  // The chained step (or the program with `arguments`) is prepared by the caller, before its
  // links are made: the preparing writes the settings as this process. `meanwhile` runs beside
  // the program until it ended.
  static int run(const sample::Layout& l, bool asOwner, QString* err,
                 const QStringList& arguments = {}, const Meanwhile& meanwhile = {}) {
    QProcess p;
    startProgram(p, l, arguments.isEmpty() ? QStringList{"r0", l.menteDir} : arguments, asOwner);
    std::atomic<bool> stop = false;
    std::thread beside;
    if (meanwhile) beside = std::thread([&] { meanwhile(stop); });
    EXPECT_TRUE(p.waitForFinished(120000));
    stop = true;
    if (beside.joinable()) beside.join();
    *err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
  }

  // Who keeps the installation: its owner; its owner but for the program folder, which is the
  // administrator's and which the owner's group may write; a user without an account; that
  // user, who shares the installation with the group of the owner, a member who runs it from a
  // program folder of the member's own with the member's settings.
  enum class Owners { Owner, RootsProgramFolder, NoAccount, SharedByGroup, Administrator };

  void giveInstallation(const sample::Layout& l, Owners owners) {
    switch (owners) {
      case Owners::Administrator:
        return;
      case Owners::Owner:
      case Owners::RootsProgramFolder:
        giveTreeToUnprivilegedUser(appPath(), l.dir);
        break;
      case Owners::NoAccount:
        giveTreeToUser(appPath(), l.dir, kNoAccount, kOwner);
        break;
      case Owners::SharedByGroup: {
        giveTreeToUnprivilegedUser(appPath(), l.dir);
        giveTreeToUser(appPath(), l.root, kNoAccount, kOwner);
        const QStringList names = entriesBelow(l.root) << l.root;
        for (const QString& name : names) {
          const QFileInfo info(name);
          if (info.isSymLink()) continue;
          const mode_t mode = info.isDir() ? 02770 : 0660 | (info.isExecutable() ? 0110 : 0);
          ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode), 0) << name.toStdString();
        }
        giveTreeToUnprivilegedUser(appPath(), l.appPath);
        ASSERT_EQ(::chmod(QFile::encodeName(l.passwordsFile()).constData(), 0600), 0);
        break;
      }
    }
    if (owners == Owners::RootsProgramFolder) {
      const QByteArray folder = QFile::encodeName(l.appPath);
      ASSERT_EQ(::chown(folder.constData(), 0, kOwner), 0);
      ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
    }
  }

  // A folder of the administrator's that others may pass through, holding bytes that only the
  // administrator may read, random so that no packing changes them.
  static QByteArray makeRootsFolder(const QString& dir) {
    EXPECT_TRUE(QDir().mkpath(dir));
    EXPECT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    QByteArray secret(4096, '\0');
    QRandomGenerator random(58);
    for (char& c : secret) c = static_cast<char>(random.bounded(256));
    QFile f(dir + "/secret");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(secret);
    f.close();
    EXPECT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), 0600), 0);
    return secret;
  }

  // The folder swapped for a link of the maker's to `to` and back, again and again, as the
  // owner (or a member who may write the folder above) may while a run goes; the folder is in
  // its place when stopped.
  static void swapFolder(const QString& folder, const QString& to, const std::atomic<bool>& stop,
                         uid_t maker = kOwner) {
    const QByteArray name = QFile::encodeName(folder);
    const QByteArray aside = name + ".aside";
    for (int i = 0; !stop; ++i) {
      if (::rename(name.constData(), aside.constData()) != 0) {
        ::usleep(200);
        continue;
      }
      if (linkOf(to, folder, maker, maker)) {
        ::usleep(500);
        (void)::unlink(name.constData());
      }
      // A folder the run made meanwhile goes aside.
      if (::rename(aside.constData(), name.constData()) != 0) {
        (void)::rename(name.constData(), (name + ".made" + QByteArray::number(i)).constData());
        (void)::rename(aside.constData(), name.constData());
      }
      ::usleep(500);
    }
  }

  // Every folder that appears in `folder` under a name that begins with `prefix` is put aside
  // at once and a link of the maker's to `to` takes its name.
  static void replaceNewFolders(const QString& folder, const QString& prefix, const QString& to,
                                const std::atomic<bool>& stop, uid_t maker = kOwner) {
    for (int i = 0; !stop; ++i) {
      const QStringList made = QDir(folder).entryList(
          {prefix + "*"}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden);
      for (const QString& name : made) {
        const QByteArray place = QFile::encodeName(folder + "/" + name);
        const QByteArray aside = QFile::encodeName(folder + "/aside" + QString::number(i));
        if (::rename(place.constData(), aside.constData()) != 0) continue;
        (void)linkOf(to, QFile::decodeName(place), maker, maker);
      }
    }
  }

  // The archive of a DLL update of two files in the program folder, and the folder it is
  // unpacked in.
  void addDllUpdate(const sample::Layout& l) {
    for (const QString name : {"HvInterface.dll", "HvNew.dll"}) {
      QFile f(path(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("new " + name.toUtf8());
      f.close();
      lha::addFile(l.appPath + "/DLLUpdate.lzh", f.fileName());
    }
    ASSERT_TRUE(QDir().mkpath(l.appPath + "/TEMP"));
  }

  // The member may not reach the build tree (a clone in a folder of root's alone), and the
  // loader passes over a library it cannot read without a word: the member's run gets a copy.
  static QString reachableCopy(const sample::Layout& l, const QString& library) {
    const QString copy = l.dir + "-" + QFileInfo(library).fileName();
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(library, copy)) << library.toStdString();
    EXPECT_EQ(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
    return copy;
  }

  // The member's run with `arguments`, stopped where the preloaded library of `stop` stops it
  // (stopAtCommit, or the placing library's stop step): `meanwhile` runs then, and the run goes
  // on once it has returned. Its exit code.
  static int runStopped(const sample::Layout& l, const QStringList& arguments,
                        const QProcessEnvironment& stop, const std::function<void()>& meanwhile) {
    QProcessEnvironment env = programEnvironment(l);
    QString preload = reachableCopy(l, stop.value("LD_PRELOAD"));
    if (env.contains("LD_PRELOAD")) preload += ':' + env.value("LD_PRELOAD");
    for (const QString& name : stop.keys()) {
      if (name != "LD_PRELOAD") env.insert(name, stop.value(name));
    }
    // Preloaded into the program itself, not into setpriv: the library leaves the environment
    // of the first program it is loaded into.
    const QStringList command = asUnprivilegedCommand(
        QStringList{"env", "LD_PRELOAD=" + preload, l.appPath + "/vqm"} + arguments);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(command[0], command.mid(1));
    EXPECT_TRUE(p.waitForStarted(10000));
    const bool stopped = waitUntilStopped(p);
    EXPECT_TRUE(stopped) << "the run never came to that step";
    if (stopped) {
      meanwhile();
      ::kill(static_cast<pid_t>(p.processId()), SIGCONT);
    }
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
  }

  // A folder of the runner's own (the member who runs the tool) that only the runner may
  // enter, holding files of these names.
  QString privateFolder(const QStringList& names) {
    const QString folder = path("mine");
    EXPECT_TRUE(QDir().mkpath(folder));
    for (const QString& name : names) {
      QFile f(folder + "/" + name);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("the runner's own " + name.toUtf8());
    }
    giveTreeToUnprivilegedUser(appPath(), folder);
    EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    return folder;
  }

  // Another member's link at `name` to `to`, in place of what stands there (put aside).
  static void putLink(const QString& name, const QString& to) {
    const QByteArray at = QFile::encodeName(name);
    ASSERT_EQ(::rename(at.constData(), (at + ".aside").constData()), 0) << name.toStdString();
    ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), at.constData()), 0);
    ASSERT_EQ(::lchown(at.constData(), kNoAccount, kNoAccount), 0);
  }
  static void takeLinkAway(const QString& name) {
    const QByteArray at = QFile::encodeName(name);
    ASSERT_EQ(::unlink(at.constData()), 0);
    ASSERT_EQ(::rename((at + ".aside").constData(), at.constData()), 0);
  }

  // The data folder of a group-shared installation moved to `kept` and a link of the member who
  // keeps the installation put in its place.
  static void keepersDataLink(const sample::Layout& l, const QString& kept) {
    ASSERT_TRUE(QDir().rename(l.dataDir, kept));
    const QByteArray link = QFile::encodeName(l.dataDir);
    ASSERT_EQ(::symlink(QFile::encodeName(kept).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), kNoAccount, kOwner), 0);
  }

  static QString lastNo(const sample::Layout& l) {
    return settings::Store(l.locations()).GetSetting("VQ", "Mainte", "Mainte.LastNo");
  }

  // --- the places a user other than the administrator can change ---

  // The administrator's run as the environment of the installation has it, changed by `env`
  // (an empty value takes the variable away), started in `cwd` and with `arguments`; the
  // stand-ins of the suite's programs record who they ran as.
  struct AdminRun {
    int exitCode = -1;
    QString err;
    QStringList startedAsRoot;  // the programs started as uid 0
    int started = 0;
  };
  AdminRun runAsAdministrator(const sample::Layout& l, const QStringList& arguments,
                              const std::vector<std::pair<QString, QString>>& env = {},
                              const QString& cwd = QString(), const Meanwhile& meanwhile = {}) {
    const QString callers = l.dir + "-callers";
    QFile::remove(callers);
    QProcessEnvironment e = programEnvironment(l);
    e.insert("VQM_SAMPLE_CALLERS", callers);
    for (const auto& [name, value] : env) {
      if (value.isEmpty()) {
        e.remove(name);
      } else {
        e.insert(name, value);
      }
    }
    // Open to whoever the run and its programs run as.
    EXPECT_TRUE(QFile(callers).open(QIODevice::WriteOnly));
    EXPECT_EQ(::chmod(QFile::encodeName(callers).constData(), 0666), 0);
    QProcess p;
    p.setProcessEnvironment(e);
    if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
    p.start(l.appPath + "/vqm", arguments);
    EXPECT_TRUE(p.waitForStarted(10000));
    std::atomic<bool> stop = false;
    std::thread beside;
    if (meanwhile) beside = std::thread([&] { meanwhile(stop); });
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
      p.kill();
      p.waitForFinished(10000);
    }
    stop = true;
    if (beside.joinable()) beside.join();
    EXPECT_TRUE(ended) << "the run never ended";
    AdminRun run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.err = QString::fromUtf8(p.readAllStandardError());
    for (const QString& line : readText(callers).split('\n', Qt::SkipEmptyParts)) {
      ++run.started;
      if (line.section('\t', 1) == "0") run.startedAsRoot << line.section('\t', 0, 0);
    }
    return run;
  }

  // The administrator's own files in folders of the administrator's alone below dir (another's
  // folder is theirs to change, whatever it holds), by their names below dir.
  static std::map<QString, FileState> administratorsOwn(const QString& dir) {
    std::map<QString, FileState> own;
    for (const auto& [name, state] : treeState(dir)) {
      const FileState folder = stateOf(QFileInfo(name).path());
      if (state.uid == 0 && folder.uid == 0 && (folder.mode & 022) == 0) {
        own[QDir(dir).relativeFilePath(name)] = state;
      }
    }
    return own;
  }

  // A folder of the owner's reachable from the test's folder.
  QString ownersFolder(const QString& name) {
    const QString folder = path(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    giveTreeToUnprivilegedUser(appPath(), folder);
    return folder;
  }

  // The component stand-in of the installation copied to a program of the owner's.
  QString ownersProgram(const sample::Layout& l, const QString& name) {
    const QString program = ownersFolder(name) + "/VqComponent";
    EXPECT_TRUE(QFile::copy(l.appPath + "/VqComponent", program));
    giveToUnprivilegedUser(program);
    return program;
  }
};

// One name of each kind that a run writes, linked by the owner to a file of the
// administrator's outside the installation (or to a missing name in a folder of the
// administrator's). The administrator's run is the owner's: the owner's links take it no
// further than they take the owner's own run, and the system keeps it from what lies behind.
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
  } const cases[] = {
      {"text file", [](const sample::Layout& l) { return QStringList{l.appPath + "/VqmWork.txt"}; },
       Own},
      {"text file still to be made",
       [](const sample::Layout& l) { return QStringList{l.appPath + "/VqmBackups.txt"}; }, Missing},
      // Today's log is appended to; another day's is replaced.
      {"appended log", weekdayLogs, Dated},
      {"replaced log", weekdayLogs, Own},
      {"trace",
       [](const sample::Layout& l) {
         QFile mark(l.appPath + "/Test.txt");
         EXPECT_TRUE(mark.open(QIODevice::WriteOnly));
         return traceNames(l);
       },
       Own},
      {"per-user settings",
       [](const sample::Layout& l) {
         return QStringList{settings::Store(l.locations()).userFile("VQ")};
       },
       Copied},
      {"data file", [](const sample::Layout& l) { return QStringList{l.userFile()}; }, Copied},
      {"journal", [](const sample::Layout& l) { return QStringList{l.userFile() + "-journal"}; },
       Own},
      {"file in the work folder",
       [](const sample::Layout& l) { return QStringList{l.appPath + "/Temp/Mainte.txt"}; }, Own},
      {"escape archive",
       [](const sample::Layout& l) { return QStringList{l.backDir + "/VqEscape00.lzh"}; }, Own},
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
    const FileState before = stateOf(target);
    const QStringList outsideBefore = entriesBelow(outside);

    QString err;
    run(l, false, &err);
    EXPECT_EQ(stateOf(target), before) << err.toStdString();
    EXPECT_EQ(entriesBelow(outside), outsideBefore);
    EXPECT_EQ(notTheOwners(l.dir, l.recordFile), QStringList{});
    for (const QString& name : names) {
      if (QFileInfo(name).isSymLink()) {
        ASSERT_TRUE(QFile::remove(name));
      }
    }
    if (c.target == Copied && !QFileInfo::exists(names.front())) {
      ASSERT_TRUE(QFile::rename(aside + "/kept", names.front()));
      ASSERT_EQ(::chown(QFile::encodeName(names.front()).constData(), kOwner, kOwner), 0);
    }

    sample::prepareChainedStep(l, 0);
    EXPECT_EQ(run(l, true, &err), 0) << err.toStdString();
    EXPECT_EQ(lastNo(l), "0013");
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
    EXPECT_EQ(stateOf(text).uid, kOwner);
    EXPECT_EQ(lastNo(l), "0013");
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
    const QStringList asideBefore = entriesBelow(aside);

    QString err;
    EXPECT_EQ(run(l, true, &err, {"r" + QString::number(c.operation), l.menteDir}), 1)
        << err.toStdString();
    EXPECT_TRUE(err.contains("[" + folder + "]へのｱｸｾｽが拒否されました。")) << err.toStdString();
    EXPECT_EQ(entriesBelow(aside), asideBefore);
  }
}

// The administrator's run on the owner's installation, or on one whose program folder alone is
// the administrator's, while the owner leads the run's names to a folder of the
// administrator's by a link, by a race or by a setting: that folder stays as it was, none of
// its bytes lands where the owner may read it, and the owner's next run ends normally.
TEST_F(VqmLinks, TheOwnerLeadsTheAdministratorsRunNowhereTheOwnerCouldNotGo) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  using Step = std::function<void(const sample::Layout&, const QString& roots)>;
  using Beside = std::function<void(const sample::Layout&, const QString& roots,
                                    const std::atomic<bool>& stop)>;
  struct Case {
    const char* name;
    Owners owners;
    QStringList arguments;  // none: the chained differential update
    Step prepare;           // by the owner before the run
    Beside meanwhile;       // by the owner while the run goes
    Step putBack;           // the installation as it was, for the owner's next run
  };
  const auto aside = [this](const QString& name) {
    return path("aside-" + QFileInfo(name).fileName());
  };
  const auto linkInPlaceOf = [&](const QString& name, const QString& target) {
    ASSERT_TRUE(QFile::rename(name, aside(name)));
    plantLink(target, name);
  };
  const auto putBackFrom = [&](const QString& name) {
    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QFile::rename(aside(name), name));
  };
  const Case cases[] = {
      {"a link at a data folder",
       Owners::RootsProgramFolder,
       {},
       [&](const sample::Layout& l, const QString& roots) { linkInPlaceOf(l.dataDir, roots); },
       {},
       [&](const sample::Layout& l, const QString&) { putBackFrom(l.dataDir); }},
      {"the work folder swapped for a link while the run goes",
       Owners::Owner,
       {},
       {},
       [](const sample::Layout& l, const QString& roots, const std::atomic<bool>& stop) {
         swapFolder(l.appPath + "/Temp", roots, stop);
       },
       {}},
      {"the backup folder swapped for a link while the run goes",
       Owners::RootsProgramFolder,
       {},
       {},
       [](const sample::Layout& l, const QString& roots, const std::atomic<bool>& stop) {
         swapFolder(l.backDir, roots, stop);
       },
       {}},
      {"the owner's settings name a folder of the administrator's as the work folder",
       Owners::RootsProgramFolder,
       {},
       [](const sample::Layout& l, const QString& roots) {
         settings::Store store(l.locations());
         store.SaveSetting("VQ", "Mainte", "Temp.Dir", roots);
         store.SaveSetting("VQ", "Mainte.Shosai", "Sabun.TempDir", roots);
       },
       {},
       [](const sample::Layout& l, const QString&) {
         settings::Store store(l.locations());
         store.DeleteSetting("VQ", "Mainte", "Temp.Dir");
         store.DeleteSetting("VQ", "Mainte.Shosai", "Sabun.TempDir");
       }},
      {"the DLL update's staging folder replaced by a link",
       Owners::Owner,
       {"dllupdate"},
       [this](const sample::Layout& l, const QString&) {
         addDllUpdate(l);
         giveTreeToUnprivilegedUser(appPath(), l.appPath);
       },
       [](const sample::Layout& l, const QString& roots, const std::atomic<bool>& stop) {
         replaceNewFolders(l.appPath + "/TEMP", "DLLUpdate-", roots, stop);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString n = QString::number(&c - cases);
    const sample::Layout l = installWithProgram(path(n));
    sample::prepareChainedStep(l, 0);
    giveInstallation(l, c.owners);
    const QString roots = path(n + "-roots");
    const QByteArray secret = makeRootsFolder(roots);
    if (c.prepare) c.prepare(l, roots);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = treeState(roots);

    QString err;
    Meanwhile meanwhile;
    if (c.meanwhile)
      meanwhile = [&](const std::atomic<bool>& stop) { c.meanwhile(l, roots, stop); };
    run(l, false, &err, c.arguments, meanwhile);
    EXPECT_EQ(changedBetween(before, treeState(roots)), QStringList{}) << err.toStdString();
    EXPECT_EQ(filesHolding(l.dir, secret.mid(1024, 64), kOwner, kOwner), QStringList{});

    if (c.putBack) c.putBack(l, roots);
    ASSERT_FALSE(HasFatalFailure());
    sample::prepareChainedStep(l, 0);
    EXPECT_EQ(run(l, true, &err), 0) << err.toStdString();
    EXPECT_EQ(lastNo(l), "0013");
  }
}

// The run's process as the estimating component, which a run starts in its middle, finds it:
// the administrator's run on another user's installation has that user's ids (real,
// effective, saved and the file system's) and the groups that user's login gives, the
// installation's group where the user has no account, and none of the administrator's; on the
// administrator's own installation it stays the administrator's. A group member's run is the
// member's, as before. Each run ends normally.
TEST_F(VqmLinks, TheAdministratorsRunTakesTheOwnersIdentity) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const auto groupsOf = [](const char* user, gid_t gid) {
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    EXPECT_GE(::getgrouplist(user, gid, groups.data(), &count), 0);
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    return groups;
  };
  std::vector<gid_t> administrators(static_cast<std::size_t>(::getgroups(0, nullptr)));
  ::getgroups(static_cast<int>(administrators.size()), administrators.data());
  struct Case {
    const char* name;
    Owners owners;
    bool asOwner;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
  } const cases[] = {
      {"a user's installation", Owners::Owner, false, kOwner, kOwner, groupsOf("nobody", kOwner)},
      {"a program folder of the administrator's", Owners::RootsProgramFolder, false, kOwner, kOwner,
       groupsOf("nobody", kOwner)},
      {"an installation of a user without an account",
       Owners::NoAccount,
       false,
       kNoAccount,
       kOwner,
       {kOwner}},
      {"a group member's run", Owners::SharedByGroup, true, kOwner, kOwner, {}},
      {"the administrator's own installation", Owners::Administrator, false, 0, 0, administrators},
  };
  const auto numbers = [](const QString& line) {
    std::vector<unsigned> found;
    for (const QString& n :
         line.section(':', 1).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
      found.push_back(n.toUInt());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sample::Layout l = installWithProgram(path(QString::number(&c - cases)));
    sample::prepareChainedStep(l, 0);
    const QString status = l.dir + "/caller-status";
    QFile component(l.appPath + "/VqComponent");
    ASSERT_TRUE(component.open(QIODevice::WriteOnly | QIODevice::Truncate));
    component.write("#!/bin/sh\ncat /proc/$PPID/status > '" + QFile::encodeName(status) +
                    "'\ncat > /dev/null\nprintf '{\"result\": true}\\n'\n");
    component.close();
    giveInstallation(l, c.owners);

    QString err;
    EXPECT_EQ(run(l, c.asOwner, &err), 0) << err.toStdString();
    EXPECT_EQ(lastNo(l), "0013");
    const QStringList lines = readText(status).split('\n');
    ASSERT_EQ(lines.filter(QRegularExpression("^(Uid|Gid|Groups):")).size(), 3)
        << readText(status).toStdString();
    const auto line = [&](const char* name) {
      return numbers(lines.filter(QRegularExpression(QString("^") + name + ":")).front());
    };
    EXPECT_EQ(line("Uid"), std::vector<unsigned>(4, c.uid));
    EXPECT_EQ(line("Gid"), std::vector<unsigned>(4, c.gid));
    std::vector<unsigned> groups(c.groups.begin(), c.groups.end());
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(line("Groups"), groups);
  }
}

// An installation whose places two users other than the administrator own (here the settings
// folder is another's) is refused to the administrator's run with one line that names them,
// before anything is written.
TEST_F(VqmLinks, AnInstallationOfTwoOtherUsersIsRefusedBeforeAnythingIsWritten) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const sample::Layout l = installWithProgram(path("two"));
  sample::prepareChainedStep(l, 0);
  giveInstallation(l, Owners::Owner);
  giveTreeToUser(appPath(), l.configHome, kNoAccount, kNoAccount);
  const auto before = treeState(l.dir);

  QString err;
  EXPECT_EQ(run(l, false, &err), 1);
  EXPECT_EQ(err, "[確認] インストール先に所有者の異なるフォルダーがあるため起動できません。 [" +
                     l.appPath + "] nobody, [" + l.locations().userDir + "] 65533\n");
  EXPECT_EQ(changedBetween(before, treeState(l.dir)), QStringList{});
}

// The administrator's run on an installation of the administrator's where one place the run
// will use is another user's to change, however the run comes to it: by the command line, by
// the settings, at a level above, through a link at a middle level, or as a data folder or file.
// The run is that user's from its start: the administrator's own files stay as they were, and no
// program starts as the administrator.
TEST_F(VqmLinks, ThePlacesAUserCanChangeMakeTheAdministratorsRunThatUsersRun) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  using Env = std::vector<std::pair<QString, QString>>;
  struct Setup {
    QStringList arguments = {};
    Env env = {};
    QString cwd = {};
    Meanwhile meanwhile = {};
    QString watched = {};  // a folder of the administrator's outside the installation
  };
  struct Case {
    const char* name;
    std::function<Setup(const sample::Layout&, const QString& n)> prepare;
  };
  const auto moveDeliveries = [this](const sample::Layout& l, const QString& n) {
    const QString user = ownersFolder(n + "-user");
    EXPECT_TRUE(QDir().rename(l.menteDir, user + "/dl"));
    giveTreeToUnprivilegedUser(appPath(), user);
    return user;
  };
  const Case cases[] = {
      {"a relative maintenance folder",
       [&](const sample::Layout& l, const QString& n) {
         return Setup{{"r0", "dl"}, {}, moveDeliveries(l, n)};
       }},
      {"a resume's maintenance folder from the settings",
       [&](const sample::Layout& l, const QString& n) {
         const QString user = moveDeliveries(l, n);
         settings::Store(l.locations()).SaveSetting("VQ", "Mainte", "Mainte.Dir", user + "/dl");
         return Setup{{"-1", "1"}};
       }},
      {"the machine-wide settings folder",
       [this](const sample::Layout& l, const QString&) {
         giveTreeToUnprivilegedUser(appPath(), l.systemConfig);
         return Setup{};
       }},
      {"a program the machine-wide settings name",
       [this](const sample::Layout& l, const QString& n) {
         EXPECT_TRUE(settings::Store(l.locations())
                         .regsetvalue(settings::Root::LocalMachine, "SOFTWARE\\morvanti\\VQ\\VQM",
                                      "ComponentProgram", ownersProgram(l, n + "-user")));
         return Setup{};
       }},
      {"the folder above the installation, which the user renames aside meanwhile",
       [this](const sample::Layout& l, const QString& n) {
         EXPECT_EQ(::chown(QFile::encodeName(l.dir).constData(), kOwner, kOwner), 0);
         shareWithOthers(appPath(), l.dir);
         // What the user puts in the installation's place: programs of the user's.
         const QString theirs = path(n + "-theirs");
         EXPECT_TRUE(QDir().mkpath(theirs + "/Sys"));
         for (const QString name : {"VqD.exe", "VQ.EXE", "VqComponent"}) {
           EXPECT_TRUE(QFile::copy(l.appPath + "/" + name, theirs + "/Sys/" + name));
         }
         giveTreeToUnprivilegedUser(appPath(), theirs);
         return Setup{{}, {}, {}, [l, theirs](const std::atomic<bool>& stop) {
                        // In the run's middle, once it called the component.
                        while (!stop && !readText(l.recordFile).contains("VqComponent")) {
                          ::usleep(1000);
                        }
                        if (stop) return;
                        (void)::rename(QFile::encodeName(l.root).constData(),
                                       QFile::encodeName(l.root + ".aside").constData());
                        (void)::rename(QFile::encodeName(theirs).constData(),
                                       QFile::encodeName(l.root).constData());
                      }};
       }},
      {"a link of the user's at a middle level of the log folder",
       [this](const sample::Layout& l, const QString& n) {
         const QString roots = path(n + "-roots");
         const QString maker = l.commonAppData + "/Morvanti";
         EXPECT_TRUE(QDir().mkpath(maker + "/メンテナンス/VQ/VQM"));
         EXPECT_TRUE(QDir().rename(maker, roots));
         plantLink(roots, maker);
         return Setup{{}, {}, {}, {}, roots};
       }},
      {"a data folder",
       [this](const sample::Layout& l, const QString&) {
         EXPECT_EQ(::chown(QFile::encodeName(l.dataDir).constData(), kOwner, kOwner), 0);
         shareWithOthers(appPath(), l.dataDir);
         return Setup{};
       }},
      {"a data folder of the user's, which the user swaps for a link to the administrator's "
       "folder once the failing run made its escape backup",
       [this](const sample::Layout& l, const QString& n) {
         EXPECT_TRUE(QFile::remove(l.diffDir + "/0014.lzh"));
         sample::addDamagedUpdate(l);
         EXPECT_EQ(::chown(QFile::encodeName(l.dataDir).constData(), kOwner, kOwner), 0);
         const QString roots = path(n + "-roots");
         EXPECT_TRUE(QDir().mkpath(roots));
         EXPECT_TRUE(QFile::copy(l.userFile(), roots + "/" + QFileInfo(l.userFile()).fileName()));
         shareWithOthers(appPath(), roots);
         const QString escapeRecord = l.appPath + "/VqmEscape.txt";
         return Setup{{},
                      {},
                      {},
                      [this, l, roots, escapeRecord](const std::atomic<bool>& stop) {
                        while (!stop && !QFileInfo::exists(escapeRecord)) ::usleep(100);
                        const QByteArray data = QFile::encodeName(l.dataDir);
                        if (stop || ::rename(data.constData(), (data + ".aside").constData()) != 0)
                          return;
                        plantLink(roots, l.dataDir);
                        while (!stop) ::usleep(1000);
                        (void)::unlink(data.constData());
                        (void)::rename((data + ".aside").constData(), data.constData());
                      },
                      roots};
       }},
      {"a data file of the user's in a folder of the administrator's",
       [](const sample::Layout& l, const QString&) {
         EXPECT_EQ(::chown(QFile::encodeName(l.stdFile()).constData(), kOwner, kOwner), 0);
         return Setup{};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString n = QString::number(&c - cases);
    const sample::Layout l = installWithProgram(path(n));
    sample::prepareChainedStep(l, 0);
    Setup setup = c.prepare(l, n);
    ASSERT_FALSE(HasFatalFailure());
    const auto before = administratorsOwn(l.dir);
    const auto watched =
        setup.watched.isEmpty() ? decltype(treeState(l.dir)){} : treeState(setup.watched);

    const AdminRun run = runAsAdministrator(
        l, setup.arguments.isEmpty() ? QStringList{"r0", l.menteDir} : setup.arguments, setup.env,
        setup.cwd, setup.meanwhile);
    EXPECT_EQ(run.startedAsRoot, QStringList{}) << run.err.toStdString();
    // One user can change the place: the run is that user's, not refused at the start.
    EXPECT_FALSE(run.err.contains("ため起動できません")) << run.err.toStdString();
    if (QFileInfo::exists(l.root + ".aside")) {
      ASSERT_TRUE(QDir(l.root).removeRecursively());
      ASSERT_TRUE(QDir().rename(l.root + ".aside", l.root));
    }
    EXPECT_EQ(changedBetween(before, administratorsOwn(l.dir)), QStringList{})
        << run.err.toStdString();
    if (!setup.watched.isEmpty()) {
      EXPECT_EQ(changedBetween(watched, treeState(setup.watched)), QStringList{});
    }
  }
}

// A FIFO the owner puts at VQ.ini holds neither the administrator's start, which reads it to
// name the run's places, nor the owner's run it becomes: that run is refused, naming the file.
TEST_F(VqmLinks, AFifoAtVqIniHoldsNoRun) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const sample::Layout l = installWithProgram(path("fifo"));
  sample::prepareChainedStep(l, 0);
  giveInstallation(l, Owners::Owner);
  ASSERT_TRUE(QFile::remove(l.vqIni()));
  ASSERT_EQ(::mkfifo(QFile::encodeName(l.vqIni()).constData(), 0644), 0);
  ASSERT_EQ(::chown(QFile::encodeName(l.vqIni()).constData(), kOwner, kOwner), 0);

  const AdminRun run = runAsAdministrator(l, {"r0", l.menteDir});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("[" + l.vqIni() + "]へのｱｸｾｽが拒否されました。"))
      << run.err.toStdString();
  EXPECT_EQ(run.started, 0);
}

// "sudo vqm r0 DIR" as an administrator types it, with the administrator's home and none of
// the per-user folders set, on a user's installation: the run is the owner's whole, with the
// per-user folders of the owner's login, and ends normally as the owner.
TEST_F(VqmLinks, SudoOnAUsersInstallationIsTheOwnersRun) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const sample::Layout l = installWithProgram(path("sudo"));
  sample::prepareChainedStep(l, 0);
  giveInstallation(l, Owners::Owner);

  const AdminRun run = runAsAdministrator(
      l, {"r0", l.menteDir},
      {{"HOME", "/root"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_RUNTIME_DIR", ""}});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(lastNo(l), "0013");
  EXPECT_GT(run.started, 0);
  EXPECT_EQ(run.startedAsRoot, QStringList{});
  EXPECT_EQ(notTheOwners(l.dir, l.recordFile), QStringList{});
}

// A place that a group, or everyone, may change while no single user other than the
// administrator can is refused to the administrator's run with one line that names it, before
// anything is written: there is no one whose run it could be.
TEST_F(VqmLinks, APlaceOnlyAGroupCanChangeIsRefusedBeforeAnythingIsWritten) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  struct Case {
    const char* name;
    mode_t mode;
    QString who;
  } const cases[] = {
      {"a group", 0775, "グループ " + QString::fromLocal8Bit(::getgrgid(kOwner)->gr_name)},
      {"everyone", 0757, "全ユーザー"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sample::Layout l = installWithProgram(path(c.name));
    sample::prepareChainedStep(l, 0);
    const QByteArray folder = QFile::encodeName(l.dataDir);
    ASSERT_EQ(::chown(folder.constData(), 0, kOwner), 0);
    ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
    const auto before = treeState(l.dir);

    const AdminRun run = runAsAdministrator(l, {"r0", l.menteDir});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        run.err,
        "[確認] インストール先に複数のユーザーが変更できるフォルダーがあるため起動できません。 [" +
            l.dataDir + "] " + c.who + "\n");
    EXPECT_EQ(changedBetween(before, treeState(l.dir)), QStringList{});
  }
}

// A member's run on a group-shared installation whose DLL update's staging folder another
// member replaces, as soon as it is made, by a link to a folder of the runner's that the link's
// maker does not own: the run leaves that folder as it was.
TEST_F(VqmLinks, AMembersRunRemovesNothingThroughAnotherMembersLinkAtItsStagingFolder) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  const sample::Layout l = installWithProgram(path("member"));
  addDllUpdate(l);
  giveInstallation(l, Owners::SharedByGroup);
  const QString mine = path("mine");
  ASSERT_TRUE(QDir().mkpath(mine));
  QFile kept(mine + "/kept");
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.close();
  giveTreeToUnprivilegedUser(appPath(), mine);
  const auto before = treeState(mine);

  QString err;
  run(l, true, &err, {"dllupdate"}, [&](const std::atomic<bool>& stop) {
    replaceNewFolders(l.appPath + "/TEMP", "DLLUpdate-", mine, stop, kNoAccount);
  });
  EXPECT_EQ(changedBetween(before, treeState(mine)), QStringList{}) << err.toStdString();
}

// A member's DLL update on a group-shared installation, stopped once its last file is unpacked,
// while another member puts a link of that member's at its staging folder, to a private folder
// of the runner's that holds a file of a library's name. The update installs what it unpacked,
// from where it unpacked it, and leaves the runner's folder as it was.
TEST_F(VqmLinks, AMembersDllUpdateInstallsWhatItUnpackedNotWhatALinkAtItsStagingFolderLeadsTo) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  const sample::Layout l = installWithProgram(path("member"));
  addDllUpdate(l);
  giveInstallation(l, Owners::SharedByGroup);
  const QString mine = privateFolder({"HvNew.dll"});
  const auto before = treeState(mine);
  QProcessEnvironment stop;
  stop.insert("LD_PRELOAD", PLACE_FAILS);
  stop.insert("VQM_PLACE_NAME", "HvNew.dll");
  stop.insert("VQM_PLACE_STEP", "stop:renamed");

  const int exitCode = runStopped(l, {"dllupdate"}, stop, [&] {
    const QString temp = l.appPath + "/TEMP";
    const QStringList made =
        QDir(temp).entryList({"DLLUpdate-*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    ASSERT_EQ(made.size(), 1);
    putLink(temp + "/" + made[0], mine);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(changedBetween(before, treeState(mine)), QStringList{});
  EXPECT_EQ(readText(l.appPath + "/HvNew.dll").toStdString(), "new HvNew.dll");
}

// A member's run on a group-shared installation fails after its escape backup, while another
// member puts a link of that member's to a private copy of the runner's at the data folder: once
// for the rest of the run, and again and again as a race. The restore writes nothing there; where
// the link stands when it writes back, the record of the file it could not write names the link.
TEST_F(VqmLinks, AMembersRestoreWritesNothingThroughAnotherMembersLinkAtTheDataFolder) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  const sample::Layout l = installWithProgram(path("member"));
  ASSERT_TRUE(QFile::remove(l.diffDir + "/0014.lzh"));
  sample::addDamagedUpdate(l);
  giveInstallation(l, Owners::SharedByGroup);
  const QString mine = path("mine");
  ASSERT_TRUE(QDir().mkpath(mine));
  for (const QString& file : {l.stdFile(), l.userFile()}) {
    QFile copy(mine + "/" + QFileInfo(file).fileName());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("the runner's own copy");
  }
  giveTreeToUnprivilegedUser(appPath(), mine);
  ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
  const auto before = treeState(mine);
  const QString escapeRecord = l.appPath + "/VqmEscape.txt";
  const QString refusal = "ﾘｽﾄｱ失敗 | [" + l.dataDir + "]へのｱｸｾｽが拒否されました。";
  const auto afterTheEscape = [&](const std::atomic<bool>& stop) {
    while (!stop && !QFileInfo::exists(escapeRecord)) ::usleep(100);
  };
  // The link from the escape backup on, put away when the run ended.
  const auto held = [&](const std::atomic<bool>& stop) {
    afterTheEscape(stop);
    const QByteArray name = QFile::encodeName(l.dataDir);
    if (stop || ::rename(name.constData(), (name + ".aside").constData()) != 0) return;
    (void)linkOf(mine, l.dataDir, kNoAccount, kNoAccount);
    while (!stop) ::usleep(1000);
    (void)::unlink(name.constData());
    (void)::rename((name + ".aside").constData(), name.constData());
  };
  const auto race = [&](const std::atomic<bool>& stop) {
    afterTheEscape(stop);
    swapFolder(l.dataDir, mine, stop, kNoAccount);
  };
  struct Case {
    const char* name;
    int tries;
    bool alwaysNamed;
    Meanwhile meanwhile;
  };
  const Case cases[] = {{"held", 2, true, held}, {"a race", 10, false, race}};
  for (const Case& c : cases) {
    for (int trial = 0; trial < c.tries; ++trial) {
      SCOPED_TRACE(c.name + (" " + std::to_string(trial)));
      sample::prepareChainedStep(l, 0);
      QFile::remove(escapeRecord);
      const qsizetype logged = sample::maintenanceLog(l).size();
      QString err;
      run(l, true, &err, {}, c.meanwhile);
      ASSERT_EQ(changedBetween(before, treeState(mine)), QStringList{}) << err.toStdString();
      if (c.alwaysNamed) {
        EXPECT_FALSE(sample::maintenanceLog(l).mid(logged).filter(refusal).isEmpty());
      }
    }
  }
}

// A member's run on a group-shared installation fails after its escape backup and writes the
// data files back: into the data folder, through a link that the member who keeps the
// installation made there to a folder of that member's, or, by a member whose own group is
// another, into a data folder that gives new files no group of its own. Each file is whole again
// and keeps the group and the mode of the one it replaces (here the group's alone, under a umask
// that would let others read a new file); the restore records no failure.
TEST_F(VqmLinks, AMembersRestoreKeepsTheGroupAndModeAndFollowsTheKeepersOwnLink) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  struct Umask {
    ~Umask() { ::umask(before); }
    mode_t before;
  } const umask{::umask(022)};
  struct Case {
    const char* name;
    bool linked;
    bool ownGroup;  // the runner's own group is not the installation's
  };
  const Case cases[] = {{"the data folder itself", false, false},
                        {"a link of the keeper's", true, false},
                        {"a member of another group of its own", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString n = QString::number(&c - cases);
    const sample::Layout l = installWithProgram(path(n));
    ASSERT_TRUE(QFile::remove(l.diffDir + "/0014.lzh"));
    sample::addDamagedUpdate(l);
    giveInstallation(l, Owners::SharedByGroup);
    if (c.linked) keepersDataLink(l, path(n + "-kept"));
    if (c.ownGroup) {
      ASSERT_EQ(::chmod(QFile::encodeName(l.dataDir).constData(), 0770), 0);
    }
    sample::prepareChainedStep(l, 0);
    // What the escape backup holds.
    const QStringList files = {l.localList(), l.userFile()};
    QList<FileState> before;
    for (const QString& file : files) before << stateOf(file);

    QString err;
    if (c.ownGroup) {
      QProcess p;
      p.setProcessEnvironment(programEnvironment(l));
      p.start("setpriv",
              {"--reuid=" + QString::number(kOwner), "--regid=" + QString::number(kNoAccount),
               "--groups=" + QString::number(kOwner), "--", l.appPath + "/vqm", "r0", l.menteDir});
      EXPECT_TRUE(p.waitForFinished(120000));
      EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    } else {
      EXPECT_EQ(run(l, true, &err), 1) << err.toStdString();
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].toStdString());
      const FileState after = stateOf(files[i]);
      EXPECT_EQ(after.bytes, before[i].bytes);
      EXPECT_EQ(after.gid, before[i].gid);
      EXPECT_EQ(after.mode, before[i].mode);
    }
    const QStringList restore = sample::maintenanceLog(l).filter(" | 21 | ");
    EXPECT_EQ(restore.filter("ﾘｽﾄｱ終了").size(), files.size()) << restore.join("\n").toStdString();
    EXPECT_EQ(restore.filter("ﾘｽﾄｱ失敗"), QStringList{});
    EXPECT_EQ(QFileInfo(l.dataDir).isSymLink(), c.linked);
  }
}

// A member's run on a group-shared installation while another member puts a link of that
// member's at the data folder, to a private copy of the runner's that another program of the
// runner's has open (the database, its journal and its marker): from the first commit to the
// standard file on, and again and again as a race. The engine goes on working in the folder
// where it opened its files, journals and markers alike: the runner's copy stays as it was, and
// a record names the link where the run met it.
TEST_F(VqmLinks, AMembersRunCommitsNothingThroughAnotherMembersLinkAtTheDataFolder) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  const sample::Layout l = installWithProgram(path("member"));
  giveInstallation(l, Owners::SharedByGroup);
  const QString mine = privateFolder({"vq標準.mdb", "vq標準.mdb-journal", "vq標準.ldb"});
  const auto before = treeState(mine);
  {
    SCOPED_TRACE("held");
    sample::prepareChainedStep(l, 0);
    const qsizetype logged = sample::maintenanceLog(l).size();
    runStopped(l, {"r0", l.menteDir}, stopAtCommit(1, "vq標準.mdb"),
               [&] { putLink(l.dataDir, mine); });
    takeLinkAway(l.dataDir);
    EXPECT_EQ(changedBetween(before, treeState(mine)), QStringList{});
    const QStringList records = sample::maintenanceLog(l).mid(logged);
    EXPECT_FALSE(records.filter("[" + l.dataDir + "]へのｱｸｾｽが拒否されました。").isEmpty())
        << records.join("\n").toStdString();
  }
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("a race " + std::to_string(trial));
    sample::prepareChainedStep(l, 0);
    QString err;
    run(l, true, &err, {},
        [&](const std::atomic<bool>& stop) { swapFolder(l.dataDir, mine, stop, kNoAccount); });
    ASSERT_EQ(changedBetween(before, treeState(mine)), QStringList{}) << err.toStdString();
  }
}

// A member's run on a group-shared installation whose data folder is a link of the member who
// keeps the installation, to a folder of that member's: while the run compacts the standard
// file, the keeper points the link at a private copy of the runner's. The compacted file takes
// the place of the file it was made from, in the folder the link led to when the compaction
// began; the runner's copy stays as it was, and a record names the link where the run met it.
TEST_F(VqmLinks, AMembersCompactionPutsItsFileWhereItsSourceWasNotWhereALinkLeadsNow) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs other users";
  const sample::Layout l = installWithProgram(path("member"));
  giveInstallation(l, Owners::SharedByGroup);
  const QString kept = path("kept");
  keepersDataLink(l, kept);
  const QString mine = privateFolder({"vq標準.mdb"});
  const auto before = treeState(mine);
  sample::prepareChainedStep(l, 0);
  const qsizetype logged = sample::maintenanceLog(l).size();

  const QByteArray link = QFile::encodeName(l.dataDir);
  runStopped(l, {"r0", l.menteDir}, stopAtCommit(1, "vq標準.mdb.VqmNew-*"), [&] {
    ASSERT_EQ(::unlink(link.constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), kNoAccount, kOwner), 0);
  });
  EXPECT_EQ(changedBetween(before, treeState(mine)), QStringList{});
  const QStringList records = sample::maintenanceLog(l).mid(logged);
  EXPECT_FALSE(records.filter("[" + l.dataDir + "]へのｱｸｾｽが拒否されました。").isEmpty())
      << records.join("\n").toStdString();
  EXPECT_EQ(QDir(kept).entryList({"*.VqmNew-*"}, QDir::Files | QDir::Hidden), QStringList{});
}

}  // namespace
