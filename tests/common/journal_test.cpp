// A database and its journal go together. A journal that a killed writer left hot lies beside a
// name; each way of putting a new file at that name must leave the new file as it was meant, not
// the old file's pages played back into it. A file that goes takes its journal along, and a file
// that stays keeps its journal, which its next open plays back.

#include "common/files.h"
#include "common/state.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/dbfiles.h"
#include "os/files.h"
#include "os/place.h"
#include "support/hot_journal.h"
#include "support/sqlite_alone.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

using namespace vqm;
using namespace vqmtest;

namespace {

const QString kPassword = QStringLiteral("pw");

db::TableDef tableNamed(const QString& name) {
  db::FieldDef f;
  f.name = "A000";
  f.type = db::FieldType::Text;
  f.size = 40;
  db::TableDef t;
  t.name = name;
  t.fields = {f};
  return t;
}

QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database with one table of one row.
void makeDatabase(const QString& path, const QString& table) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, kPassword);
  d.createTable(tableNamed(table));
  d.execute("INSERT INTO " + table + " VALUES ('" + table + "')");
  ws.close();
}

// What the file holds ("!" and the problem when it does not open whole): its tables and rows.
QString contentOf(const QString& path) {
  try {
    db::Workspace ws;
    db::Database d = ws.openDatabase(path, false, true, kPassword);
    const QString check = d.integrityCheck();
    if (check != "ok") return "! " + check;
    QStringList out;
    for (const QString t : {"Meant", "Old", "Killed"}) {
      if (d.hasTable(t))
        out << t + ":" + QString::number(d.query("SELECT * FROM " + t).rows.size());
    }
    ws.close();
    return out.join(' ');
  } catch (const db::DbError& e) {
    return "! " + QString::number(e.number());
  }
}

class Journal : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    meant = path("from/meant.mdb");
    target = path("data/target.mdb");
  }

  // Empty folders and the file meant to take the target's name.
  void freshFolders() {
    for (const char* folder : {"from", "data"}) {
      QDir(path(folder)).removeRecursively();
      QDir().mkpath(path(folder));
    }
    makeDatabase(meant, "Meant");
  }

  // The old file at the target's name, its journal hot; with `removed` the file is gone and its
  // journal left.
  void oldFileWithHotJournal(bool removed) {
    makeDatabase(target, "Old");
    leaveHotJournal(target, kPassword);
    if (removed) {
      ASSERT_TRUE(QFile::remove(target));
    }
  }

  // A copy of the file meant, under the target's name.
  QString meantNamedAsTarget() {
    const QString named = path("from/" + QFileInfo(target).fileName());
    EXPECT_TRUE(QFile::copy(meant, named));
    return named;
  }

  QString archiveOf(const QStringList& files) {
    const QString archive = path("from/new.lzh");
    for (const QString& f : files) lha::addFile(archive, f);
    return archive;
  }

  QString meant;
  QString target;
};

// How a child that put a file at a name ended: killed, or its exit code.
struct Ending {
  bool killed = false;
  int exitCode = -1;
  std::string errors;
};

// The child putting the file `from` at `target` one of the tool's ways (support/programs/
// place_file), the library preloaded with the settings given.
Ending placedInAChild(const QString& how, const QString& from, const QString& target,
                      const QString& preload, const QMap<QString, QString>& settings) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", preload);
  for (auto it = settings.begin(); it != settings.end(); ++it) env.insert(it.key(), it.value());
  p.setProcessEnvironment(env);
  p.start(PLACE_FILE, {how, from, target});
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitStatus() == QProcess::CrashExit, p.exitCode(),
          p.readAllStandardError().toStdString()};
}

struct Placing {
  const char* name;
  bool overOldFile;  // else the old file was removed and its journal left
  std::function<void(const QString& meant, const QString& target)> place;
};

TEST_F(Journal, ANewFileAtTheNameOfOneWithAHotJournalIsTheFileMeant) {
  const std::vector<Placing> cases = {
      {"copied over it", true,
       [](const QString& meant, const QString& target) {
         EXPECT_EQ(hvFileSystemObject("CopyFile", meant, target), 0);
       }},
      {"copied whole where it was removed", false,
       [](const QString& meant, const QString& target) {
         EXPECT_TRUE(os::copyFileAtomic(meant, target).ok());
       }},
      {"moved where it was removed", false,
       [](const QString& meant, const QString& target) {
         EXPECT_EQ(hvFileSystemObject("MoveFile", meant, target), 0);
       }},
      {"extracted alone over it", true,
       [&](const QString&, const QString& target) {
         const QString archive = archiveOf({meantNamedAsTarget()});
         EXPECT_EQ(lha::extract(archive, QFileInfo(target).path()), 1);
       }},
      {"extracted with another file where it was removed", false,
       [&](const QString&, const QString& target) {
         const QString other = path("from/other.txt");
         EXPECT_TRUE(os::writeFileAtomic(other, "other").ok());
         const QString archive = archiveOf({meantNamedAsTarget(), other});
         EXPECT_EQ(lha::extract(archive, QFileInfo(target).path()), 2);
       }},
      {"compacted into it where it was removed", false,
       [](const QString& meant, const QString& target) {
         db::Workspace ws;
         ws.compactDatabase(meant, target, kPassword, kPassword);
       }},
      {"salvaged into it where it was removed", false,
       [](const QString& meant, const QString& target) {
         db::Workspace ws;
         EXPECT_TRUE(ws.salvageDatabase(meant, target, kPassword).whole());
       }},
  };
  for (const Placing& c : cases) {
    SCOPED_TRACE(c.name);
    freshFolders();
    oldFileWithHotJournal(!c.overOldFile);
    if (HasFatalFailure()) return;
    c.place(meant, target);
    EXPECT_EQ(contentOf(target), "Meant:1");
    EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
  }
}

// A new file takes the name only once it is whole on disk: a sync that fails, or a kill at it,
// leaves the old file with its journal, whose next open takes the killed commit back.
TEST_F(Journal, ANewFileNotWholeOnDiskLeavesTheOldFileWithItsJournal) {
  for (const QString sync : {"fail", "kill"}) {
    for (const QString how : {"copy", "copy-whole", "extract"}) {
      SCOPED_TRACE((how + ", the sync: " + sync).toStdString());
      freshFolders();
      oldFileWithHotJournal(false);
      if (HasFatalFailure()) return;
      const QString from = how == "extract" ? archiveOf({meantNamedAsTarget()}) : meant;
      const Ending end = placedInAChild(how, from, target, SYNC_FAILS, {{"VQM_SYNC", sync}});
      if (sync == "kill") {
        EXPECT_TRUE(end.killed);
      } else {
        EXPECT_FALSE(end.killed);
        EXPECT_EQ(end.exitCode, 1) << end.errors;
      }
      EXPECT_TRUE(hotJournal(target + "-journal"));
      EXPECT_EQ(contentOf(target).toStdString(), "Old:1");
    }
  }
}

// Stopped at any call of putting the new file at the name (killed just before it, the engine's
// own calls as it plays the old file's journal back included, or a disk that fails there), the
// name holds, for SQLite alone as for any other program, the old file as last committed or the
// new file: never the old file torn. A failure is reported.
TEST_F(Journal, StoppedAtAnyCallOfAPlacingTheNameHoldsTheOldFileAsLastCommittedOrTheNew) {
  const QStringList ways = {"copy", "copy-whole", "extract", "place", "move-over"};
  // Every call counts at the name, its journal and the new file's own name beside it; a step
  // that fails is of the name itself.
  const auto stopped = [&](const QString& how, const QString& step) {
    freshFolders();
    oldFileWithHotJournal(false);
    const QString from = how == "extract" ? archiveOf({meantNamedAsTarget()}) : meant;
    const QString name = QFileInfo(target).fileName();
    return placedInAChild(how, from, target, PLACE_FAILS,
                          {{"VQM_PLACE_NAME", step.startsWith("kill:call-") ? name + "*" : name},
                           {"VQM_PLACE_STEP", step}});
  };
  for (const QString& how : ways) {
    bool placed = false;
    int n = 1;
    for (; n < 200 && !placed; ++n) {
      SCOPED_TRACE(QString("%1, killed before call %2").arg(how).arg(n).toStdString());
      const Ending end = stopped(how, QString("kill:call-%1").arg(n));
      if (HasFatalFailure()) return;
      const QString found = seenBySqlite(target, kPassword);
      if (!end.killed) {
        EXPECT_EQ(end.exitCode, 0) << end.errors;
        placed = true;
      }
      // The old file as last committed until the new one has the name, then the new one.
      if (placed) {
        EXPECT_EQ(found.toStdString(), "Meant:1");
      } else {
        EXPECT_TRUE(found == "Old:1" || found == "Meant:1") << found.toStdString();
      }
      if (found == "Meant:1") placed = true;
    }
    EXPECT_TRUE(placed) << how.toStdString();
    EXPECT_GT(n, 5) << how.toStdString();
  }
  struct Failing {
    const char* step;
    const char* found;
  };
  for (const Failing f : {Failing{"fail:rename", "Old:1"}, Failing{"fail:sync-after", "Meant:1"}}) {
    for (const QString& how : ways) {
      SCOPED_TRACE((how + ", " + f.step).toStdString());
      const Ending end = stopped(how, f.step);
      EXPECT_FALSE(end.killed);
      // A move that took is one: only a new file's placing reports the sync after it.
      EXPECT_EQ(end.exitCode, how == "move-over" && QString(f.step) == "fail:sync-after" ? 0 : 1)
          << end.errors;
      EXPECT_EQ(seenBySqlite(target, kPassword).toStdString(), f.found);
      EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
    }
  }
}

// A journal that a killed placing of an earlier version set aside is the old file's while the
// name holds that file: a copy takes the file as last committed, and the next placing at the
// name or the file's removal leaves nothing of it behind, to be taken one day for another file's
// journal.
TEST_F(Journal, AJournalSetAsideByAnEarlierVersionIsPlayedBackOrGoesWithTheName) {
  for (const QString then : {"copied", "placed again", "removed", "removed from its open folder"}) {
    SCOPED_TRACE(then.toStdString());
    freshFolders();
    oldFileWithHotJournal(false);
    if (HasFatalFailure()) return;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    ASSERT_TRUE(QFile::rename(target + "-journal",
                              target + "-journal-aside-" + QString::number(st.st_ino)));
    // One of a file replaced since, which no file at the name owns.
    ASSERT_TRUE(os::writeFileAtomic(target + "-journal-aside-1", "someone's").ok());
    QStringList left = {QFileInfo(target).fileName()};
    if (then == "copied") {
      const QString copy = path("from/copy.mdb");
      ASSERT_TRUE(os::copyFileAtomic(target, copy).ok());
      EXPECT_EQ(seenBySqlite(copy, kPassword).toStdString(), "Old:1");
      left << QFileInfo(target).fileName() + "-journal-aside-1";
    } else if (then == "placed again") {
      EXPECT_EQ(os::placeWhole(meant, target), 0);
      EXPECT_EQ(seenBySqlite(target, kPassword).toStdString(), "Meant:1");
    } else if (then == "removed") {
      EXPECT_TRUE(os::removeWithJournal(target));
      left.clear();
    } else {
      const os::WritePlace place(target);
      EXPECT_TRUE(os::removeWithJournal(place.folder(), place.name()));
      left.clear();
    }
    EXPECT_EQ(QDir(path("data")).entryList({QFileInfo(target).fileName() + "*"}, QDir::Files),
              left);
  }
}

// A file that stands, moved or thrown away and killed before any call made at the names (the
// engine's own, as it plays the journal back, included): the moved file is, for SQLite alone,
// as last committed at whichever name holds it, and a file it replaces stays as it was until
// the move has taken. What the trash took comes back whole with what it left at the name.
TEST_F(Journal, AFileMovedAndKilledAtAnyCallIsAsLastCommittedAtTheNameThatHoldsIt) {
  struct Move {
    const char* how;
    QString to;
    QString before;  // what SQLite alone reads at `to` before the move
  };
  const QString trashed = path("home/Trash/files/" + QFileInfo(target).fileName());
  const std::vector<Move> moves = {
      {"move", path("data/aside.mdb"), "! missing"},
      {"move-over", meant, "Meant:1"},
      {"trash", trashed, "! missing"},
  };
  for (const Move& m : moves) {
    int kills = 0;
    for (int n = 1; n < 200; ++n) {
      SCOPED_TRACE(QString("%1, killed before call %2").arg(m.how).arg(n).toStdString());
      freshFolders();
      QDir(path("home")).removeRecursively();
      oldFileWithHotJournal(false);
      if (m.to == meant) leaveHotJournal(meant, kPassword);
      if (HasFatalFailure()) return;
      const Ending end = placedInAChild(m.how, target, m.to, PLACE_FAILS,
                                        {{"VQM_PLACE_NAME", "*.mdb*"},
                                         {"VQM_PLACE_STEP", QString("kill:call-%1").arg(n)},
                                         {"XDG_DATA_HOME", path("home")}});
      if (!end.killed) {
        EXPECT_EQ(end.exitCode, 0) << end.errors;
        EXPECT_EQ(seenBySqlite(target, kPassword).toStdString(), "! missing");
        if (m.to != trashed) {
          EXPECT_EQ(seenBySqlite(m.to, kPassword).toStdString(), "Old:1");
        }
        break;
      }
      ++kills;
      if (m.to == trashed && !QFileInfo::exists(target)) {
        // Restored as the trash restores: each thing it holds back at the name it came from.
        for (const QString& entry : QDir(path("home/Trash/files")).entryList(QDir::Files)) {
          const QString name = path("data/" + entry);
          EXPECT_FALSE(QFileInfo::exists(name)) << entry.toStdString();
          EXPECT_TRUE(QFile::rename(path("home/Trash/files/" + entry), name));
        }
        EXPECT_EQ(seenBySqlite(target, kPassword).toStdString(), "Old:1");
        continue;
      }
      const std::string at = seenBySqlite(target, kPassword).toStdString();
      const std::string there = seenBySqlite(m.to, kPassword).toStdString();
      if (at == "! missing") {
        EXPECT_EQ(there, "Old:1");
      } else {
        EXPECT_EQ(at, "Old:1");
        // The file replaced was played back as last committed before it went.
        EXPECT_EQ(there, m.to == meant ? "Meant:1" : m.before.toStdString());
      }
    }
    EXPECT_GT(kills, 5) << m.how;
  }
}

// Each way of copying reads a database as last committed: its hot journal is played back in
// place first, so that the copy and the source, read by SQLite alone, hold the rows last
// committed; a move to another volume is such a copy too.
TEST_F(Journal, EachWayOfCopyingCopiesADatabaseAsLastCommitted) {
  QTemporaryDir elsewhere("/dev/shm/vqm-journal-XXXXXX");
  struct stat here {};
  struct stat there {};
  const bool otherVolume = elsewhere.isValid() &&
                           ::stat(QFile::encodeName(path(".")).constData(), &here) == 0 &&
                           ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) == 0 &&
                           here.st_dev != there.st_dev;
  struct Copy {
    const char* way;
    std::function<QString(const QString& source)> copy;  // the copy's path
  };
  const std::vector<Copy> copies = {
      {"CopyFile",
       [&](const QString& source) {
         EXPECT_EQ(hvFileSystemObject("CopyFile", source, path("from/copy.mdb")), 0);
         return path("from/copy.mdb");
       }},
      {"a whole copy",
       [&](const QString& source) {
         EXPECT_TRUE(os::copyFileAtomic(source, path("from/copy.mdb")).ok());
         return path("from/copy.mdb");
       }},
      {"an archive",
       [&](const QString& source) {
         lha::addFile(path("from/copy.lzh"), source);
         QDir().mkpath(path("unpacked"));
         EXPECT_EQ(lha::extract(path("from/copy.lzh"), path("unpacked")), 1);
         return path("unpacked/" + QFileInfo(source).fileName());
       }},
      {"MoveFile to another volume",
       [&](const QString& source) {
         if (!otherVolume) return source;  // no second volume here: the source is checked alone
         const QString moved = elsewhere.filePath("moved.mdb");
         QFile::remove(moved);
         EXPECT_EQ(hvFileSystemObject("MoveFile", source, moved), 0);
         return moved;
       }},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.way);
    freshFolders();
    QDir(path("unpacked")).removeRecursively();
    oldFileWithHotJournal(false);
    if (HasFatalFailure()) return;
    const QString copy = c.copy(target);
    EXPECT_EQ(seenBySqlite(copy, kPassword).toStdString(), "Old:1");
    EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
    if (QFileInfo::exists(target)) {
      EXPECT_EQ(seenBySqlite(target, kPassword).toStdString(), "Old:1");
    }
  }

  // A file that goes takes its journal along.
  freshFolders();
  oldFileWithHotJournal(false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(hvFileSystemObject("DeleteFile", target, QString()), 0);
  EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
}

// A journal that cannot be played back (another program writing the file, a place the run may
// not write, a journal that is no file or a link) stops the copy, the archive and the placing of
// that file with a failure that names it and says why; the source and its journal stay as they
// were, and nothing torn is made.
TEST_F(Journal, AJournalThatCannotBePlayedBackStopsTheCopyAndThePlacingAndChangesNothing) {
  struct Way {
    const char* way;
    std::function<QString()> run;  // the failure's text, "" when it did not fail
  };
  const QString copy = path("from/copy.mdb");
  const std::vector<Way> ways = {
      {"CopyFile",
       [&] {
         boxes.clear();
         return hvFileSystemObject("CopyFile", target, copy) != 0 && !boxes.empty()
                    ? boxes.back().text
                    : QString();
       }},
      {"a whole copy", [&] { return os::copyFileAtomic(target, copy).message; }},
      {"an archive",
       [&] {
         try {
           lha::addFile(path("from/copy.lzh"), target);
         } catch (const lha::Error& e) {
           return e.message();
         }
         return QString();
       }},
      {"a placing",
       [&] {
         const int err = os::placeWhole(meant, target);
         return err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : QString();
       }},
  };
  struct Cause {
    const char* cause;
    const char* why;  // what a copy's failure says
    std::function<void()> make;
  };
  std::unique_ptr<LiveWriter> writer;
  const std::vector<Cause> causes = {
      {"another program is writing it", "他のﾌﾟﾛｸﾞﾗﾑが使用中です",
       [&] {
         makeDatabase(target, "Old");
         writer = std::make_unique<LiveWriter>(target, kPassword);
       }},
      {"the journal is a folder", "Invalid argument",
       [&] {
         makeDatabase(target, "Old");
         QDir().mkpath(target + "-journal");
       }},
      // SQLite never follows a link at a journal's name, nor does a write.
      {"the journal is a link", "Too many levels of symbolic links",
       [&] {
         oldFileWithHotJournal(false);
         QDir().mkpath(path("elsewhere"));
         QFile::remove(path("elsewhere/journal"));
         QFile::rename(target + "-journal", path("elsewhere/journal"));
         QFile::link(path("elsewhere/journal"), target + "-journal");
       }},
  };
  for (const Cause& c : causes) {
    for (const Way& w : ways) {
      SCOPED_TRACE(QString("%1, %2").arg(c.cause, w.way).toStdString());
      freshFolders();
      c.make();
      if (HasFatalFailure()) return;
      const QByteArray file = readBytes(target);
      const QByteArray journal = readBytes(target + "-journal");
      const QString failure = w.run();
      EXPECT_FALSE(failure.isEmpty());
      if (QString(w.way) != "a placing") {
        EXPECT_TRUE(failure.contains(target)) << failure.toStdString();
        EXPECT_TRUE(failure.contains(c.why)) << failure.toStdString();
      }
      EXPECT_EQ(readBytes(target), file);
      EXPECT_EQ(readBytes(target + "-journal"), journal);
      EXPECT_FALSE(QFileInfo::exists(copy));
      EXPECT_FALSE(QFileInfo::exists(path("from/copy.lzh")));
      writer.reset();
    }
  }
  // Once the writer is gone, its journal hot, the copy is of the file as last committed.
  freshFolders();
  makeDatabase(target, "Old");
  LiveWriter killed(target, kPassword);
  killed.kill();
  EXPECT_TRUE(hotJournal(target + "-journal"));
  ASSERT_TRUE(os::copyFileAtomic(target, copy).ok());
  EXPECT_EQ(seenBySqlite(copy, kPassword).toStdString(), "Old:1");
}

// Where the run may not write the file or its folder, its journal is not played back, and the
// copy fails rather than read it torn.
TEST_F(Journal, AJournalInAPlaceTheRunMayNotWriteStopsTheCopy) {
  freshFolders();
  oldFileWithHotJournal(false);
  ASSERT_FALSE(HasFatalFailure());
  QDir().mkpath(path("out"));
  shareWithOthers(path("."), target);
  shareWithOthers(path("."), path("out"), true);
  const QByteArray file = readBytes(target);
  const QByteArray journal = readBytes(target + "-journal");
  const QString copy = path("out/copy.mdb");
  asUnprivilegedUser([&] {
    const os::FileResult r = os::copyFileAtomic(target, copy);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.message.contains(target)) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
  });
  EXPECT_EQ(readBytes(target), file);
  EXPECT_EQ(readBytes(target + "-journal"), journal);
}

// This process's own batch under way on a database, its pages spilt into the file beyond what
// the cache holds, is no other program's writer: it is committed, and the copy takes the file
// as it leaves it.
TEST_F(Journal, ACopyTakesTheBatchOfOurOwnUnderWayAsCommitted) {
  freshFolders();
  makeDatabase(target, "Old");
  g().workspace->setPageCacheSize(1);
  db::Database d = g().workspace->openDatabase(target, false, false, kPassword);
  for (int i = 0; i < 40000; ++i) {
    d.execute("INSERT INTO Old VALUES (?)", {QString("row %1 of our own batch").arg(i, 16)});
  }
  ASSERT_TRUE(hotJournal(target + "-journal"));
  const os::FileResult r = os::copyFileAtomic(target, path("from/copy.mdb"));
  EXPECT_TRUE(r.ok()) << r.message.toStdString();
  EXPECT_EQ(seenBySqlite(path("from/copy.mdb"), kPassword).toStdString(), "Old:40001");
}

// An extraction of several files into a folder reached through a link, which is pointed
// elsewhere once the first file is in place (the child stopped there): the others go where the
// first went, into the folder that the extraction began in, and nothing where the link leads
// now changes.
TEST_F(Journal, AnExtractionPutsEveryFileInTheFolderItBeganInWhereverALinkLeadsMeanwhile) {
  freshFolders();
  QStringList files;
  for (const QString name : {"a.txt", "b.txt"}) {
    files << path("from/" + name);
    ASSERT_TRUE(os::writeFileAtomic(files.last(), "extracted " + name.toUtf8()).ok());
  }
  const QString archive = archiveOf(files);
  const QString elsewhere = path("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(os::writeFileAtomic(elsewhere + "/b.txt", "kept").ok());
  const QString link = path("link");
  ASSERT_TRUE(QFile::link(path("data"), link));

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", PLACE_FAILS);
  env.insert("VQM_PLACE_NAME", "a.txt");
  env.insert("VQM_PLACE_STEP", "stop:renamed");
  p.setProcessEnvironment(env);
  p.start(PLACE_FILE, {"extract", archive, link + "/a.txt"});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(waitUntilStopped(p));
  ASSERT_TRUE(QFile::remove(link));
  ASSERT_TRUE(QFile::link(elsewhere, link));
  ::kill(static_cast<pid_t>(p.processId()), SIGCONT);
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(readText(path("data/a.txt")).toStdString(), "extracted a.txt");
  EXPECT_EQ(readText(path("data/b.txt")).toStdString(), "extracted b.txt");
  EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"b.txt"});
  EXPECT_EQ(readText(elsewhere + "/b.txt").toStdString(), "kept");
}

}  // namespace
