// A file read as it lies, by a reader that must write nothing beside it: what it reads is the
// file as last committed, also when a writer killed in its commit left the journal hot.

#include "support/db_fixture.h"
#include "support/hot_journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dbtest;

namespace {

constexpr int kCommittedRows = 3;
const QString kKilled = "SELECT name FROM sqlite_master WHERE name = 'Killed'";
const QString kCommitted = "SELECT count(*) FROM Kept";

// Every entry of the folder with its size and a digest of its bytes, a link with its target.
QStringList contents(const QString& folder) {
  QStringList out;
  for (const QFileInfo& e : QDir(folder).entryInfoList(
           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    if (e.isSymLink()) {
      out << e.fileName() + " -> " + e.symLinkTarget();
      continue;
    }
    QFile f(e.filePath());
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : "unreadable";
    out << QString("%1 %2 %3")
               .arg(e.fileName())
               .arg(bytes.size())
               .arg(QString::fromLatin1(
                   QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  }
  return out;
}

quint64 inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray bigEndian(quint32 n) {
  QByteArray out(4, '\0');
  qToBigEndian(n, out.data());
  return out;
}

// The journal of a commit of several files: it names the commit's super-journal, which lists
// the journal at its name beside the file, each as SQLite writes them.
void nameSuperJournal(const QString& journal, const QString& file) {
  const QByteArray super = QFile::encodeName(QFileInfo(file).absoluteFilePath() + "-mj0123ABC9");
  QFile s(QFile::decodeName(super));
  ASSERT_TRUE(s.open(QIODevice::WriteOnly));
  s.write(QFile::encodeName(QFileInfo(file).absoluteFilePath()) + "-journal" + '\0');
  s.close();
  QFile j(journal);
  ASSERT_TRUE(j.open(QIODevice::ReadWrite));
  const QByteArray head = j.read(28);
  ASSERT_EQ(head.size(), 28);
  const quint32 sector = qFromBigEndian<quint32>(head.constData() + 20);
  const quint32 pageSize = qFromBigEndian<quint32>(head.constData() + 24);
  ASSERT_GT(sector, 0u);
  quint32 sum = 0;
  for (const char c : super) sum += quint32(c);
  j.seek((j.size() + sector - 1) / sector * sector);
  j.write(bigEndian(0x40000000 / pageSize + 1) + super + bigEndian(quint32(super.size())) +
          bigEndian(sum) + head.left(8));
}

// The reader's copies go to a temporary folder of the test's own, where one left behind shows.
class AsItLiesTest : public DbTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(path("tmp")));
    hadTmp_ = qEnvironmentVariableIsSet("TMPDIR");
    oldTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
  }
  void TearDown() override {
    if (hadTmp_) {
      qputenv("TMPDIR", oldTmp_);
    } else {
      qunsetenv("TMPDIR");
    }
  }

  // A database of committed rows in a folder of its own, and the hot journal of a killed commit
  // beside it.
  QString killedIn(const QString& folder) {
    EXPECT_TRUE(QDir().mkpath(path(folder)));
    const QString file = path(folder + "/sys.mdb");
    db::Database d = ws().createDatabase(file, "pw");
    d.createTable(table("Kept", {field("A000", db::FieldType::Text, 10)}));
    for (int i = 0; i < kCommittedRows; ++i) d.execute("INSERT INTO Kept VALUES (?)", {i});
    d.close();
    ws().commitAll();
    vqmtest::leaveHotJournal(file, "pw");
    return file;
  }

  QStringList leftInTmp() const {
    return QDir(path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

 private:
  bool hadTmp_ = false;
  QByteArray oldTmp_;
};

TEST_F(AsItLiesTest, HotJournalIsReadPlayedBackWhileTheFolderStaysAsItWas) {
  enum class Journal { Beside, SetAside, SetAsideForAnotherFile, SetAsideOfSeveralFiles };
  const struct {
    const char* name;
    Journal journal;
    bool killedRead;  // the killed commit's table, which only the journal takes away
  } cases[] = {
      {"beside", Journal::Beside, false},
      {"set aside for the file", Journal::SetAside, false},
      // The journal of a file that another has replaced since: no journal of this file.
      {"set aside for another file", Journal::SetAsideForAnotherFile, true},
      // Its super-journal lists no journal at the name the journal was set aside from: still
      // the other files' to play back theirs.
      {"set aside, of several files", Journal::SetAsideOfSeveralFiles, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = QString::fromUtf8(c.name).replace(' ', '_');
    const QString file = killedIn(folder);
    if (HasFatalFailure()) return;
    if (c.journal == Journal::SetAsideOfSeveralFiles) {
      nameSuperJournal(file + "-journal", file);
      if (HasFatalFailure()) return;
    }
    if (c.journal != Journal::Beside) {
      const quint64 inode = inodeOf(file) + (c.journal == Journal::SetAsideForAnotherFile);
      ASSERT_TRUE(
          QFile::rename(file + "-journal", file + "-journal-aside-" + QString::number(inode)));
    }
    const auto before = contents(path(folder));

    EXPECT_EQ(db::queryAsItLies(file, "pw", kKilled).rows.size(), c.killedRead ? 1u : 0u);
    const db::QueryResult committed = db::queryAsItLies(file, "pw", kCommitted);
    ASSERT_EQ(committed.rows.size(), 1u);
    EXPECT_EQ(committed.rows[0].value(0).toInt(), kCommittedRows);

    EXPECT_EQ(contents(path(folder)), before);
    EXPECT_EQ(leftInTmp(), QStringList());
  }
}

TEST_F(AsItLiesTest, ErrorsWithAJournalAreTheFilesAndTheCopyGoes) {
  const QString file = killedIn("errors");
  if (HasFatalFailure()) return;
  const auto before = contents(path("errors"));
  const struct {
    const char* password;
    const char* sql;
    int error;
  } cases[] = {
      {"wrong", "SELECT count(*) FROM Kept", db::kErrWrongPassword},
      {"", "SELECT count(*) FROM Kept", db::kErrWrongPassword},
      {"pw", "SELECT count(*) FROM Killed", db::kErrTableNotFound},
      {"pw", "DELETE FROM Kept", db::kErrReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(errorOf([&] { db::queryAsItLies(file, c.password, c.sql); }), c.error);
  }
  EXPECT_EQ(contents(path("errors")), before);
  EXPECT_EQ(leftInTmp(), QStringList());
}

// A reader killed while it read its copy leaves the copy's folder, which the next read takes
// away; the copy of a reader still at work stays, and so does what another user left.
TEST_F(AsItLiesTest, ACopyAKilledReaderLeftIsTakenAwayByTheNextRead) {
  const QString file = killedIn("killed");
  if (HasFatalFailure()) return;
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const QString killed = QString("vqm-look-%1-AbCdEf").arg(gone);
  const QString working = QString("vqm-look-%1-GhIjKl").arg(::getpid());
  const QString others = QString("vqm-look-%1-MnOpQr").arg(gone);
  for (const QString& folder : {killed, working, others}) {
    ASSERT_TRUE(QDir().mkpath(path("tmp/" + folder)));
    ASSERT_TRUE(QFile::copy(file, path("tmp/" + folder + "/copy.mdb")));
  }
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    for (const QString& name : {QString(), QString("/copy.mdb")}) {
      ASSERT_EQ(::chown(QFile::encodeName(path("tmp/" + others + name)).constData(), 65533, 65533),
                0);
    }
  }

  const db::QueryResult committed = db::queryAsItLies(file, "pw", kCommitted);
  ASSERT_EQ(committed.rows.size(), 1u);
  EXPECT_EQ(committed.rows[0].value(0).toInt(), kCommittedRows);
  QStringList kept = {working};
  if (asRoot) kept << others;
  kept.sort();
  EXPECT_EQ(leftInTmp(), kept);
}

// SQLite opens no database through a link, and a reader that writes nothing follows none either.
TEST_F(AsItLiesTest, FileReachedThroughALinkIsRefusedAlsoWithAJournal) {
  const QString file = killedIn("real");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(QFile::link(file, path("real/link.mdb")));
  ASSERT_TRUE(QFile::link(file + "-journal", path("real/link.mdb-journal")));
  ASSERT_TRUE(QFile::link(path("real"), path("linked")));
  const auto before = contents(path("real"));
  for (const QString& reached : {path("real/link.mdb"), path("linked/sys.mdb")}) {
    SCOPED_TRACE(reached.toStdString());
    EXPECT_EQ(errorOf([&] { db::queryAsItLies(reached, "pw", kKilled); }), db::kErrCannotOpenFile);
  }
  EXPECT_EQ(contents(path("real")), before);
  EXPECT_EQ(leftInTmp(), QStringList());
}

}  // namespace
