// Splitting paths, making folders and emptying work folders.

#include "common/pathutil.h"
#include "common/state.h"

#include "support/db_fixture.h"
#include "support/vqm_test.h"
#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace vqm;
using namespace vqmtest;

namespace {

TEST(PathUtil, SplitPath) {
  struct Case {
    QString full, folder, file;
  };
  const std::vector<Case> cases = {
      {"/a/B.lzh", "/a/", "B.lzh"},
      {"B.lzh", "", "B.lzh"},
      {"/a/", "/a/", ""},
      {"/", "/", ""},
      {"", "", ""},
      {"a/b/c.d.e", "a/b/", "c.d.e"},
  };
  for (const Case& c : cases) {
    QString folder = "?", file = "?";
    M000SplitPath(c.full, folder, file);
    EXPECT_EQ(folder, c.folder) << c.full.toStdString();
    EXPECT_EQ(file, c.file) << c.full.toStdString();
  }
}

TEST(PathUtil, FsoFileName) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"/A/B.lzh", "B.lzh"}, {"/A/", "A"}, {"/A/B//", "B"}, {"B", "B"}, {"/", ""}, {"", ""},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(M000FsoFileName(path), name) << path.toStdString();
  }
}

class Folders : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    g().strLogDir = folder("log");
  }
  QString make(const QString& p, const QByteArray& data = "data") {
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    return p;
  }
  QString folder(const QString& rel) {
    QDir().mkpath(path(rel));
    return path(rel);
  }
  QString logText() const {
    QFile f(path("log/VQS.log"));
    return f.open(QIODevice::ReadOnly) ? text::fromCp932(f.readAll()) : QString();
  }
};

TEST_F(Folders, MkDirsMakesTheMissingLevelsAndReportsAFailure) {
  folder("X");
  qint32 err = 0;
  QString msg = "前;";
  M000MkDirs(path("X/Y/Z"), err, msg);
  EXPECT_TRUE(QFileInfo(path("X/Y/Z")).isDir());
  M000MkDirs(path("X/Y/Z"), err, msg);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(msg, "前;");

  make(path("X/file"));
  M000MkDirs(path("X/file/sub"), err, msg);
  EXPECT_EQ(err, 1);
  EXPECT_TRUE(msg.startsWith("前;パス名が無効です。")) << msg.toStdString();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Folders, ClrDirMakesAMissingFolderWithItsParent) {
  QString work = path("P/W");
  M000ClrDir(work);
  EXPECT_EQ(work, path("P/W/"));  // the caller's text gains its "/"
  EXPECT_TRUE(QFileInfo(path("P/W")).isDir());
}

TEST_F(Folders, ClrDirDeletesPlainFilesOnlyAndNeverFollowsALinkOut) {
  const QString outsideFile = make(path("outside/keep.txt"), "outside");
  const QString outsideDir = folder("outside/dir");
  make(outsideDir + "/inner.txt");
  const QString w = folder("W");
  make(w + "/a.txt");
  make(w + "/b.MDB");
  make(w + "/b.MDB-journal");
  make(w + "/b.MDB-journal-aside-7");
  make(w + "/.hidden");
  make(w + "/readonly.txt");
  QFile::setPermissions(w + "/readonly.txt", QFile::ReadOwner | QFile::ReadGroup);
  // A database spared keeps its journal, whose next open plays it back, and one that a placing
  // set aside.
  make(w + "/spared.mdb");
  QFile::setPermissions(w + "/spared.mdb", QFile::ReadOwner | QFile::ReadGroup);
  make(w + "/spared.mdb-journal");
  make(w + "/spared.mdb-journal-aside-7");
  make(w + "/Sub/inner.txt");
  QFile::link(outsideFile, w + "/to-file");
  QFile::link(outsideDir, w + "/to-dir");
  QFile::link(path("gone"), w + "/dangling");

  QString work = path("w");  // found in any case
  M000ClrDir(work);

  const QStringList left = QDir(w).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  EXPECT_EQ(left, QStringList({".hidden", "Sub", "readonly.txt", "spared.mdb", "spared.mdb-journal",
                               "spared.mdb-journal-aside-7", "to-dir"}));
  EXPECT_TRUE(QFileInfo::exists(w + "/Sub/inner.txt"));
  EXPECT_TRUE(QFileInfo(w + "/to-dir").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outsideDir + "/inner.txt"));
  QFile f(outsideFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "outside");
}

// A folder that a link leads elsewhere (another disk, a folder of the user's, another folder of
// the installation) keeps all but what the tool noted there, however deep the link lies.
TEST_F(Folders, ClrDirOfAFolderALinkLeadsElsewhereRemovesOnlyTheNotedFiles) {
  struct Case {
    const char* what;
    QString folder;  // as the tool names it
    QString users;   // where it really is
  };
  const std::vector<Case> cases = {
      {"link", path("Temp"), folder("elsewhere")},
      {"link above", path("Real/Hyou"), folder("disk/Hyou")},
  };
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("Temp")));
  ASSERT_TRUE(QFile::link(path("disk"), path("Real")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.users + "/report.txt", "the user's");
    make(c.users + "/own.mdb", "the user's");
    EXPECT_TRUE(writeWorkFiles({c.folder + "/0013.mdb"}, [&] {
      make(c.folder + "/0013.mdb", "the tool's");
      return true;
    }));

    QString text = c.folder;
    M000ClrDir(text);

    EXPECT_EQ(QDir(c.users).entryList(QDir::Files, QDir::Name),
              QStringList({"own.mdb", "report.txt"}));
    EXPECT_TRUE(logText().contains("ﾌｫﾙﾀﾞ[" + text + "]はﾘﾝｸで[" +
                                   QFileInfo(c.users).canonicalFilePath() +
                                   "]を指すため、ﾂｰﾙが作成したﾌｧｲﾙだけを削除します。"))
        << logText().toStdString();
  }
}

// The program folder may itself be reached through a link (a folder of versions, another
// disk): its own Temp is still emptied whole.
TEST_F(Folders, ClrDirEmptiesTheFolderOfAProgramFolderReachedThroughALink) {
  make(path("versions/1/Temp/old.mdb"));
  ASSERT_TRUE(QFile::link(path("versions/1"), path("Sys")));
  g().strAppPath = path("Sys");

  QString temp = path("Sys/Temp");
  M000ClrDir(temp);

  EXPECT_TRUE(QDir(path("versions/1/Temp")).isEmpty());
  EXPECT_FALSE(logText().contains("ﾘﾝｸで")) << logText().toStdString();
}

// A work folder loses only what the tool noted there: a file already in place is the tool's
// once a write over it succeeded, and a failed write marks no name, neither of a file there
// nor of one the user makes later; what lies in another folder waits for a run of that folder.
TEST_F(Folders, WorkFilesRemovesOnlyTheNotedFilesOfTheFolder) {
  const QString w = folder("W");
  const QString users = make(w + "/memo.txt", "the user's");
  const QString failedOver = make(w + "/same.mdb", "the user's");
  const QString writtenOver = make(w + "/over.mdb", "the user's");
  const QString elsewhere = path("other/new.mdb");
  EXPECT_FALSE(writeWorkFiles({failedOver, w + "/new.mdb"}, [] { return false; }));
  EXPECT_TRUE(writeWorkFiles({writtenOver, w + "/made.mdb", elsewhere}, [&] {
    make(writtenOver, "the tool's");
    make(w + "/made.mdb");
    make(elsewhere);
    return true;
  }));
  make(w + "/new.mdb", "the user's, after the failed write");

  removeWorkFiles(path("w"));  // found in any case

  const QStringList left = QDir(w).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(left, QStringList({"memo.txt", "new.mdb", "same.mdb"}));
  EXPECT_TRUE(QFileInfo::exists(elsewhere));
  removeWorkFiles(path("other"));
  EXPECT_FALSE(QFileInfo::exists(elsewhere));
  EXPECT_FALSE(QFileInfo::exists(workFileList()));
  EXPECT_TRUE(QFileInfo::exists(users));
}

// A noted name goes only with the very file the tool wrote there, in the folder it wrote it
// to: a file made anew under the name, one written over, or a work folder that became a link to
// another folder keeps the file found there, and the note is forgotten.
TEST_F(Folders, WorkFilesKeepsWhatIsNoLongerTheFileTheToolWrote) {
  struct Case {
    const char* what;
    std::function<QString(const QString& work)> change;  // gives the file to keep
  };
  const std::vector<Case> cases = {
      {"made anew",
       [&](const QString& work) {
         QFile::remove(work + "/0013.mdb");
         return make(work + "/0013.mdb", "the user's, later");
       }},
      {"written over",
       [&](const QString& work) { return make(work + "/0013.mdb", "the user's own"); }},
      {"folder replaced by a link",
       [&](const QString& work) {
         EXPECT_TRUE(QDir().rename(work, work + ".old"));
         const QString users = make(path("elsewhere/0013.mdb"), "the user's");
         EXPECT_TRUE(QFile::link(path("elsewhere"), work));
         return users;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString work = folder(QString("W-") + c.what);
    EXPECT_TRUE(writeWorkFiles({work + "/0013.mdb"}, [&] {
      make(work + "/0013.mdb", "the tool's");
      return true;
    }));
    const QString users = c.change(work);

    removeWorkFiles(work);

    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("the user's"));
    EXPECT_FALSE(QFileInfo::exists(workFileList()));
  }
}

// The folder swapped for a link of the runner's to `to` and back, again and again, between
// start() and pause(); it stands in its place once pause() returns.
class FolderSwapper {
 public:
  FolderSwapper(const QString& folder, const QString& to)
      : name_(QFile::encodeName(folder)), to_(QFile::encodeName(to)), thread_([this] { loop(); }) {}
  ~FolderSwapper() {
    quit_ = true;
    thread_.join();
  }
  void start() {
    resting_ = false;
    swapping_ = true;
  }
  void pause() {
    swapping_ = false;
    while (!resting_) std::this_thread::yield();
  }

 private:
  void loop() {
    const QByteArray aside = name_ + ".aside";
    while (!quit_) {
      if (!swapping_) {
        resting_ = true;
        ::usleep(20);
        continue;
      }
      if (::rename(name_.constData(), aside.constData()) == 0) {
        if (::symlink(to_.constData(), name_.constData()) == 0) {
          ::usleep(100);
          ::unlink(name_.constData());
        }
        ::rename(aside.constData(), name_.constData());
      }
      ::usleep(20);
    }
  }

  const QByteArray name_;
  const QByteArray to_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> swapping_{false};
  std::atomic<bool> resting_{true};
  std::thread thread_;
};

// The work folder swapped, again and again, for a link to another folder while its noted files
// go: the tool's file goes from the work folder, and the file of its name where the link leads
// stays, however the swaps fall between the judgement of the file and its removal.
TEST_F(Folders, WorkFilesGoOnlyFromTheWorkFolderWhileALinkIsSwappedIn) {
  const QString work = folder("W");
  const QString elsewhere = folder("elsewhere");
  make(elsewhere + "/0013.mdb", "the user's");
  FolderSwapper swapper(work, elsewhere);
  int removed = 0;
  for (int trial = 0; trial < 500; ++trial) {
    ASSERT_TRUE(writeWorkFiles({work + "/0013.mdb"}, [&] {
      make(work + "/0013.mdb", "the tool's");
      return true;
    }));
    swapper.start();
    removeWorkFiles(work);
    swapper.pause();
    ASSERT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"0013.mdb"})
        << "trial " << trial;
    removed += !QFileInfo::exists(work + "/0013.mdb");
  }
  // Not every removal was skipped for a link met at the judgement.
  EXPECT_GT(removed, 0);
}

// A run killed once its write was noted leaves its file to the next run.
TEST_F(Folders, WorkFilesOfAKilledRun) {
  const QString work = folder("W");
  const QString written = work + "/0014.mdb";
  make(work + "/0013.mdb", "the user's");
  EXPECT_EXIT(
      {
        writeWorkFiles({written}, [&] {
          make(written, "the tool's");
          return true;
        });
        std::_Exit(9);
      },
      testing::ExitedWithCode(9), "");

  removeWorkFiles(work);

  EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"0013.mdb"}));
}

// A run killed while it had an unpacked database open left its lock marker: the next run takes
// both away. A database that a running program has open stays, marker and all.
TEST_F(Folders, WorkFilesTakeTheLockMarkerAKilledRunLeft) {
  QProcess gone;
  gone.start("/bin/true");
  ASSERT_TRUE(gone.waitForStarted());
  const qint64 deadPid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished());
  const QString host = QSysInfo::machineHostName();
  const QString work = folder("W");
  for (const QString name : {"0013", "0014"}) {
    EXPECT_TRUE(writeWorkFiles({work + "/" + name + ".mdb"}, [&] {
      make(work + "/" + name + ".mdb", "the tool's");
      return true;
    }));
  }
  make(work + "/0013.ldb", QString("VQM %1@%2\r\n").arg(deadPid).arg(host).toUtf8());
  make(work + "/0014.ldb", QString("VQM %1@%2\r\n").arg(getpid()).arg(host).toUtf8());

  removeWorkFiles(work);

  EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"0014.ldb", "0014.mdb"}));
}

// Files that must survive every refused emptying below.
class Refusals : public Folders {
 protected:
  void expectRefused(QString folderText, const QString& survivor) {
    M000ClrDir(folderText);
    EXPECT_TRUE(QFileInfo::exists(survivor)) << folderText.toStdString();
    EXPECT_TRUE(logText().contains("]はﾙｰﾄ、ﾎｰﾑまたはﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞなので空にしません。"))
        << folderText.toStdString();
    QFile::remove(path("log/VQS.log"));
  }
};

TEST_F(Refusals, ProgramFolderUnderAnyName) {
  const QString survivor = make(path("VQ.ini"));
  QFile::link(appPath(), path("log/alias"));
  expectRefused(appPath(), survivor);
  expectRefused(path("log/.."), survivor);
  expectRefused(path("log/alias"), survivor);
}

TEST_F(Refusals, HomeFolder) {
  const QString home = folder("home");
  const QString survivor = make(home + "/notes.txt");
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.toUtf8());
  expectRefused(home, survivor);
  qputenv("HOME", oldHome);
}

// The root is tried in a child process that cannot delete anything there, so that a broken
// refusal shows as a failure instead of costing the machine's files.
TEST_F(Refusals, RootAndTheEmptyPath) {
  QFile::setPermissions(appPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ExeGroup | QFile::ExeOther);
  QFile::setPermissions(path("log"), QFileDevice::Permissions(0x7777));
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(2);
        int refused = 0;
        for (const QString& text : {QStringLiteral("/"), QString()}) {
          QString folder = text;
          M000ClrDir(folder);
          if (folder == "/" && logText().count("ﾌｫﾙﾀﾞ[/]は") == ++refused) continue;
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
