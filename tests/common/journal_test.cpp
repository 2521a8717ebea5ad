// A database and its journal go together. A journal that a killed writer left hot lies beside a
// name; each way of putting a new file at that name must leave the new file as it was meant, not
// the old file's pages played back into it. A file that goes takes its journal along, and a file
// that stays keeps its journal, which its next open plays back.

#include "common/files.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/dbfiles.h"
#include "os/files.h"
#include "os/place.h"
#include "support/hot_journal.h"
#include "support/vqm_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <csignal>
#include <functional>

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

// Stopped at any step of putting the new file at the name (killed, or a disk that fails there),
// the name holds the old file with its journal, which the next open plays back, or the new file
// without it: never the old file read through without its journal. A failure is reported.
TEST_F(Journal, StoppedAtAnyStepOfAPlacingTheNameHoldsTheOldFileWithItsJournalOrTheNew) {
  struct Step {
    const char* step;
    const char* found;  // what the next open finds at the name
  };
  const std::vector<Step> steps = {
      {"kill:journal-gone", "Old:1"}, {"fail:sync-before", "Old:1"},  {"fail:rename", "Old:1"},
      {"kill:renamed", "Meant:1"},    {"fail:sync-after", "Meant:1"},
  };
  for (const Step& s : steps) {
    for (const QString how : {"copy", "copy-whole", "extract", "place", "move-over"}) {
      SCOPED_TRACE((how + ", " + s.step).toStdString());
      freshFolders();
      oldFileWithHotJournal(false);
      if (HasFatalFailure()) return;
      const QString from = how == "extract" ? archiveOf({meantNamedAsTarget()}) : meant;
      const QString step = s.step;
      const Ending end = placedInAChild(
          how, from, target, PLACE_FAILS,
          {{"VQM_PLACE_NAME", QFileInfo(target).fileName()}, {"VQM_PLACE_STEP", step}});
      EXPECT_EQ(end.killed, step.startsWith("kill:")) << end.errors;
      // A move that took is one: only a new file's placing reports the sync after it.
      if (!end.killed) {
        EXPECT_EQ(end.exitCode, how == "move-over" && step == "fail:sync-after" ? 0 : 1)
            << end.errors;
      }
      EXPECT_EQ(contentOf(target).toStdString(), s.found);
      EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
    }
  }
}

// What a placing stopped midway set aside goes with the next placing at the name or with the
// file's removal: nothing of it stays behind, to be taken one day for another file's journal.
TEST_F(Journal, WhatAStoppedPlacingSetAsideGoesWithTheNextPlacingOrRemoval) {
  for (const QString step : {"kill:journal-gone", "kill:renamed"}) {
    for (const QString then : {"placed again", "removed", "removed from its open folder"}) {
      SCOPED_TRACE((step + ", " + then).toStdString());
      const bool removed = then != "placed again";
      freshFolders();
      oldFileWithHotJournal(false);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(placedInAChild(
                      "place", meant, target, PLACE_FAILS,
                      {{"VQM_PLACE_NAME", QFileInfo(target).fileName()}, {"VQM_PLACE_STEP", step}})
                      .killed);
      if (then == "removed") {
        EXPECT_TRUE(os::removeWithJournal(target));
      } else if (removed) {
        const os::WritePlace place(target);
        EXPECT_TRUE(os::removeWithJournal(place.folder(), place.name()));
      } else {
        const QString again = path("from/again.mdb");
        makeDatabase(again, "Meant");
        EXPECT_EQ(os::placeWhole(again, target), 0);
        EXPECT_EQ(contentOf(target), "Meant:1");
      }
      EXPECT_EQ(QDir(path("data")).entryList({QFileInfo(target).fileName() + "*"}, QDir::Files),
                removed ? QStringList() : QStringList({QFileInfo(target).fileName()}));
    }
  }
}

// A file that stands, moved or thrown away and killed after any rename, link or removal made at
// the names: the name that holds the file holds its journal, which the next open plays back, and
// a file it replaces keeps its own until the move has taken; never a file read through without
// its journal. What the trash took comes back whole with what it left at the name.
TEST_F(Journal, AFileMovedAndKilledAtAnyStepIsWholeAtTheNameThatHoldsIt) {
  struct Move {
    const char* how;
    QString to;
    QString before;          // what the next open finds at `to` before the move
    const char* links = "";  // "none": a file system without links
  };
  const QString trashed = path("home/Trash/files/" + QFileInfo(target).fileName());
  const std::vector<Move> moves = {
      {"move", path("data/aside.mdb"), "! 3024"},
      {"move-over", meant, "Meant:1"},
      {"move-over", meant, "Meant:1", "none"},
      {"trash", trashed, "! 3024"},
  };
  for (const Move& m : moves) {
    int kills = 0;
    for (int n = 1; n < 20; ++n) {
      const QString links = *m.links != '\0' ? QString(" (links: %1)").arg(m.links) : QString();
      SCOPED_TRACE(QString("%1%2, killed after call %3").arg(m.how, links).arg(n).toStdString());
      freshFolders();
      QDir(path("home")).removeRecursively();
      oldFileWithHotJournal(false);
      if (m.to == meant) leaveHotJournal(meant, kPassword);
      if (HasFatalFailure()) return;
      const Ending end = placedInAChild(m.how, target, m.to, PLACE_FAILS,
                                        {{"VQM_PLACE_NAME", "*.mdb*"},
                                         {"VQM_PLACE_STEP", QString("kill:after-%1").arg(n)},
                                         {"VQM_PLACE_LINKS", m.links},
                                         {"XDG_DATA_HOME", path("home")}});
      if (!end.killed) {
        EXPECT_EQ(end.exitCode, 0) << end.errors;
        EXPECT_EQ(contentOf(target).toStdString(), "! 3024");
        if (m.to != trashed) {
          EXPECT_EQ(contentOf(m.to).toStdString(), "Old:1");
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
        EXPECT_EQ(contentOf(target).toStdString(), "Old:1");
        continue;
      }
      const std::string at = contentOf(target).toStdString();
      const std::string there = contentOf(m.to).toStdString();
      if (at == "! 3024") {
        EXPECT_EQ(there, "Old:1");
      } else {
        EXPECT_EQ(at, "Old:1");
        EXPECT_EQ(there, m.before.toStdString());
      }
    }
    EXPECT_GT(kills, 1) << m.how;
  }
}

// A move to another volume is a copy, which no journal follows: a file whose journal stands
// beside it stays where it is, and moves once its next open has played the journal back.
TEST_F(Journal, OnlyAFileWithoutItsJournalMovesToAnotherVolume) {
  QTemporaryDir elsewhere("/dev/shm/vqm-journal-XXXXXX");
  struct stat here {};
  struct stat there {};
  if (!elsewhere.isValid() || ::stat(QFile::encodeName(path(".")).constData(), &here) != 0 ||
      ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second volume";
  }
  freshFolders();
  oldFileWithHotJournal(false);
  ASSERT_FALSE(HasFatalFailure());
  const QString moved = elsewhere.filePath("moved.mdb");
  EXPECT_NE(hvFileSystemObject("MoveFile", target, moved), 0);
  EXPECT_FALSE(QFileInfo::exists(moved));
  EXPECT_TRUE(hotJournal(target + "-journal"));
  EXPECT_EQ(contentOf(target).toStdString(), "Old:1");
  EXPECT_EQ(hvFileSystemObject("MoveFile", target, moved), 0);
  EXPECT_EQ(contentOf(moved).toStdString(), "Old:1");
  EXPECT_FALSE(QFileInfo::exists(target));
}

// The old file's own transaction is taken back wherever the file goes, and a file that stays
// keeps the journal that takes it back.
TEST_F(Journal, AFileThatGoesOrStaysKeepsItsJournal) {
  freshFolders();
  oldFileWithHotJournal(false);
  ASSERT_FALSE(HasFatalFailure());
  const QString journal = target + "-journal";
  EXPECT_EQ(hvFileSystemObject("CopyFile", target, path("from/copy.mdb")), 0);
  EXPECT_TRUE(QFileInfo::exists(journal));

  const QString moved = path("from/moved.mdb");
  ASSERT_EQ(hvFileSystemObject("MoveFile", target, moved), 0);
  EXPECT_FALSE(QFileInfo::exists(journal));
  EXPECT_EQ(contentOf(moved), "Old:1");

  leaveHotJournal(moved, kPassword);
  ASSERT_EQ(hvFileSystemObject("DeleteFile", moved, QString()), 0);
  EXPECT_FALSE(QFileInfo::exists(moved + "-journal"));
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
