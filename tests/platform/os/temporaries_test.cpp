// The names of the program's temporaries: each writer's is of its form, and a name tells what
// it was written for; no other name passes for one.

#include "os/temporaries.h"
#include "os/files.h"
#include "os/folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = os::Temporary::Kind;

TEST(Temporaries, ANameTellsWhatItWasWrittenFor) {
  struct Case {
    QString name;
    Kind kind;
    QString of;
    bool journal;
  };
  const Case cases[] = {
      {"vq標準.mdb.VqmNew-a1B2c3", Kind::File, "vq標準.mdb", false},
      {"vq標準.mdb.VqmNew-a1B2c3-journal", Kind::File, "vq標準.mdb", true},
      {"VQ.ini.VqmNew-zzzzzz", Kind::File, "VQ.ini", false},
      {"VQSYS.MDB.VqmRes", Kind::File, "VQSYS.MDB", false},
      {"VqEscTik00.LZH.part", Kind::File, "VqEscTik00.LZH", false},
      {"~vq標準2.mdb.new", Kind::File, "vq標準2.mdb", false},
      {"VqBack-Q1w2E3", Kind::Folder, "", false},
      {".lzh-extract-abcDEF", Kind::Folder, "", false},
      {"DLLUpdate-000000", Kind::Folder, "", false},
      {"m000txt-AbCdEf", Kind::Folder, "", false},
      // Names of others: an ending of another length or letter, another file's ".part" or
      // "~.new", a fixed name's journal, and a journal set aside under a name of its own.
      {"vq標準.mdb.VqmNew-a1B2c", Kind::None, "", false},
      {"vq標準.mdb.VqmNew-a1B2c3d", Kind::None, "", false},
      {"vq標準.mdb.VqmNew-a1B2_3", Kind::None, "", false},
      {".VqmNew-a1B2c3", Kind::None, "", false},
      {"download.zip.part", Kind::None, "", false},
      {"~memo.txt.new", Kind::None, "", false},
      {"VQSYS.MDB.VqmRes-journal", Kind::None, "", false},
      {"vq標準.mdb-journal.VqmNew-a1B2c3", Kind::None, "", false},
      {"vq標準.mdb.VqmNew-a1B2c3-journal-aside-1234", Kind::None, "", false},
      {"VqBack-Q1w2E3.txt", Kind::None, "", false},
      {"Temp", Kind::None, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const os::Temporary t = os::temporaryOf(c.name);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.of, c.of);
    EXPECT_EQ(t.journal, c.journal);
  }
}

// What a writer leaves when it is killed midway is known by its name as written for its file.
TEST(Temporaries, EveryWriterNamesItsTemporaryInItsForm) {
  QTemporaryDir dir;
  const QString target = dir.filePath("Mainte.txt");
  os::AtomicFile file(target);
  ASSERT_TRUE(file.open().ok());
  const os::StagingFolder staging(dir.path(), os::Staging::Extraction);
  ASSERT_TRUE(staging.isValid());
  QStringList names;
  for (const auto& [t, path] : os::temporariesIn(dir.path())) {
    names << QFileInfo(path).fileName();
    EXPECT_EQ(t.of, t.kind == Kind::File ? "Mainte.txt" : "") << path.toStdString();
  }
  EXPECT_EQ(names.size(), 2) << names.join(' ').toStdString();
  for (const QString& made :
       {os::newFileName(target), os::restoreTemporary(target), os::stagedSetFile(target + ".mdb"),
        os::archiveTemporary(target + ".lzh")}) {
    EXPECT_EQ(os::temporaryOf(QFileInfo(made).fileName()).of.left(10), "Mainte.txt")
        << made.toStdString();
  }
  EXPECT_NE(os::newFileName(target), os::newFileName(target));
}

}  // namespace
