// Backup archives and the restore from them: what they write, the boxes and log records, and
// what the restore refuses to trust.

#include "safety/escape.h"
#include "safety/m000bak.h"
#include "safety/m000res.h"

#include "common/slots.h"
#include "common/state.h"
#include "support/hot_journal.h"
#include "support/sqlite_alone.h"
#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "os/journal.h"
#include "sample/tables.h"
#include "text/cp932.h"
#include "text/error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {

using vqm::g;
using vqmtest::VqmTest;

// One row of the log table T000 as records() reads it: I000 as kind, A010 and A011 as subjects,
// M010 as action, M011 as message and I001 as status. In these tests backups log kind 30 and
// restores log kind 21. Status is 0 on start and end records and 1 on failures.
struct Record {
  int kind;
  QString subject1;
  QString subject2;
  QString action;
  QString message;
  int status;
  bool operator==(const Record&) const = default;
};

// Lets gtest print a Record on a failed comparison, as its six fields joined by '|'.
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << r.kind << "|" << r.subject1.toStdString() << "|" << r.subject2.toStdString() << "|"
            << r.action.toStdString() << "|" << r.message.toStdString() << "|" << r.status;
}

QByteArray contents(const QString& file) {
  QByteArray bytes;
  // The status that readWholeFile returns is not checked, so callers compare only the bytes it
  // leaves behind.
  os::readWholeFile(file, &bytes);
  return bytes;
}

QStringList entries(const QString& archive) {
  QStringList names;
  // Entry names in the order that lha::list returns them; the tests compare them against the
  // numbered names.
  for (const lha::Entry& e : lha::list(archive)) names << e.name;
  return names;
}

// Each test starts with three data files under data/, a list naming them, the panel set for backup
// index 30 into back/VqBackup01.lzh, and a fresh log Vqm.Mdb made by openNewLog.
class BackupRestoreTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    // The program folder in an installation of its own: the test's other folders lie outside.
    const QString app = path("vq/Sys");
    QDir().mkpath(app);
    g().strAppPath = app;
    vqmtest::writePasswords(app);
    ASSERT_NO_FATAL_FAILURE(vqmtest::openNewLog(path("Vqm.Mdb")));
    QDir().mkpath(path("data/a"));
    QDir().mkpath(path("data/b"));
    // Two of the files share the name vq標準.mdb in different folders, so a restore by bare name
    // makes them collide, and manifest paths must carry the folder.
    files = {path("data/a/vq標準.mdb"), path("data/b/vq標準.mdb"), path("data/a/user.mdb")};
    for (int i = 0; i < files.size(); ++i)
      write(files[i], QByteArray(1000 * (i + 1), char('a' + i)));
    // list is the pipe-terminated form that M000Bak reads: "f0|f1|f2|".
    for (const QString& f : files) list += f + "|";
    // strTblFile slots 1 to 3 name the same three files; this code does not set slot 0.
    for (int i = 0; i < files.size(); ++i) g().strTblFile[static_cast<size_t>(i + 1)] = files[i];
    // Every test is set up for index 30 unless it calls backupAs or restoreAs again.
    backupAs(30);
  }

  void write(const QString& file, const QByteArray& bytes) {
    ASSERT_TRUE(os::writeFileAtomic(file, bytes).ok());
  }

  void backupAs(int ind) {
    // The panel index selects which controls hold the backup folder and name. Only indexes 0 and 4
    // also get a work folder in ImText2. The archive path the tests check is back/VqBackup01.lzh
    // whatever ind is.
    g().panel.Lab0 = ind;
    g().panel.ImText0(ind).setText(path("back"));
    g().panel.ImText1(ind).setText("VqBackup01");
    if (ind == 0 || ind == 4) g().panel.ImText2(ind).setText(path("work"));
    archive = path("back/VqBackup01.lzh");
  }

  void restoreAs(int ind, bool toOrigin, const QString& folder = QString()) {
    // Lab0 takes ind, but the work folder, the toOrigin check and the target folder are always set
    // on the controls of index 31.
    g().panel.Lab0 = ind;
    g().panel.ImText2(31).setText(path("work"));
    g().panel.Check3(31).setChecked(toOrigin);
    g().panel.ImText3(31).setText(folder);
  }

  // The run hands the backup the text the test before it left, repaired files and all.
  int backup() {
    // err starts at -1, so a backup that returns without setting it shows -1, as
    // NothingHappensWhenCancelledOnEntry expects.
    int err = -1;
    QString msg = kEarlier;
    vqm::M000Bak(list, err, 0, msg);
    // The backup must add to msg and never replace it, so the earlier text must still lead.
    EXPECT_TRUE(msg.startsWith(kEarlier));
    return err;
  }
  // Text that a preceding step left in the message; the tests only compare it and never parse it.
  const QString kEarlier = "\r\nﾌｧｲﾙ[/d/a.mdb]のｵｰﾌﾟﾝに失敗しました。\r\n    ...";

  std::vector<Record> records() const {
    // Rows are ordered by L000 and then L001, the order the expected vectors are written in.
    const db::QueryResult r = g().dbSlot[vqm::slotLog].query(
        "SELECT I000, A010, A011, M010, M011, I001 FROM T000 ORDER BY L000, L001");
    std::vector<Record> out;
    for (const QVariantList& row : r.rows) {
      out.push_back({row[0].toInt(), row[1].toString(), row[2].toString(), row[3].toString(),
                     row[4].toString(), row[5].toInt()});
    }
    return out;
  }

  // Empties T000 so that a test checks only the records of the step that follows.
  void clearLog() { g().dbSlot[vqm::slotLog].execute("DELETE FROM T000"); }

  QList<QByteArray> data() const {
    QList<QByteArray> out;
    // Current contents of the three data files, in the order of files.
    for (const QString& f : files) out << contents(f);
    return out;
  }

  void changeData() {
    // All three files get the same 7 bytes, so a restored file is recognized by its contents.
    for (const QString& f : files) write(f, "changed");
  }

  // Files left beside the archive and the data.
  QStringList leftovers() const {
    QStringList found;
    // back, data and both data subfolders are searched, because temporary files may appear beside
    // the archive and beside the targets.
    for (const QString& dir : {path("back"), path("data"), path("data/a"), path("data/b")}) {
      for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        // Only names ending in .part or .VqmRes count; QDir::Hidden makes dot-files count as well.
        if (name.endsWith(".part") || name.endsWith(".VqmRes")) found << name;
      }
    }
    return found;
  }

  // An archive of the data files whose manifest holds the given lines.
  void archiveWithManifest(const QStringList& lines) {
    QDir().mkpath(path("back"));
    lha::ArchiveWriter w(archive, archive + ".part");
    // Entries are numbered by position and zero-padded to four digits: i = 2 gives "0002".
    for (int i = 0; i < files.size(); ++i) w.add(files[i], QString("%1").arg(i, 4, 10, QChar('0')));
    // The manifest is written as CP932 lines into the test folder and is packed last, under the
    // name VqBack.Txt.
    ASSERT_TRUE(os::writeCp932Lines(path("VqBack.Txt"), lines));
    w.add(path("VqBack.Txt"), "VqBack.Txt");
    w.commit();
  }

  QStringList files;
  QString list;
  QString archive;
};

TEST_F(BackupRestoreTest, BackupWritesNumberedEntriesAndACp932Manifest) {
  QDir().mkpath(path("back"));
  write(archive, "an older archive");  // replaced, never appended to
  ASSERT_EQ(backup(), 0);

  // The data entries are named by position, and the manifest entry comes last.
  EXPECT_EQ(entries(archive), QStringList({"0000", "0001", "0002", "VqBack.Txt"}));
  lha::Unpacker u(archive);
  QByteArray expected;
  for (int i = 0; i < files.size(); ++i) {
    // Each manifest line is the four-digit number, two spaces and the full path, CP932-encoded and
    // ended by CRLF: "0000  <path>\r\n".
    expected += text::toCp932(QString("%1  ").arg(i, 4, 10, QChar('0')) + files[i]) + "\r\n";
    // 1 << 20 caps the read at 1 MiB, well above the largest file of 3000 bytes.
    EXPECT_EQ(u.read(QString("%1").arg(i, 4, 10, QChar('0')), 1 << 20), data()[i]);
  }
  EXPECT_EQ(u.read("VqBack.Txt", 1 << 20), expected);
  std::vector<Record> want;
  // Each file gets a start record and an end record, kind 30 and status 0, in list order.
  for (const QString& f : files) {
    want.push_back({30, f, "", "ﾊﾞｯｸｱｯﾌﾟ開始", "", 0});
    want.push_back({30, f, "", "ﾊﾞｯｸｱｯﾌﾟ終了", "", 0});
  }
  EXPECT_EQ(records(), want);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(leftovers().isEmpty());
  // After a successful backup, the manifest staged under the program's Temp folder must be gone.
  EXPECT_FALSE(QFile::exists(g().strAppPath + "/Temp/VqBack.Txt"));
}

TEST_F(BackupRestoreTest, ManualRestoreAsksBeforeEachOverwriteAndGivesTheBytesBack) {
  ASSERT_EQ(backup(), 0);
  const QList<QByteArray> before = data();
  changeData();
  clearLog();
  QFile::remove(files[2]);  // a missing target is written without a question
  restoreAs(31, true);
  // There are two answers for the two files that still exist; the removed third file is written
  // without asking.
  answers = {ui::vbYes, ui::vbYes};
  vqm::M000Res(archive + "|");

  EXPECT_EQ(data(), before);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_EQ(boxes[0].style, ui::vbYesNo | ui::vbDefaultButton1);
  // The box text is split on '\r'. The eight parts include empty strings where the text has blank
  // lines.
  const QStringList lines = boxes[0].text.split('\r');
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive + "]");
  EXPECT_EQ(lines[2], "[" + path("data/a/") + "] ﾌｫﾙﾀﾞにはすでに [vq標準.mdb] ﾌｧｲﾙが存在します。");
  EXPECT_EQ(lines[4], "現在のﾌｧｲﾙ");
  // The current file is "changed", 7 bytes, shown as 0.0KB. The archived first file is 1000 bytes,
  // shown as 1.0KB on the next line.
  EXPECT_TRUE(lines[5].startsWith("      ｻｲｽﾞ : 0.0KB    更新日時 : ")) << lines[5].toStdString();
  EXPECT_TRUE(lines[5].endsWith("に次の新しいﾌｧｲﾙを上書きしますか？"));
  EXPECT_TRUE(lines[6].startsWith("      ｻｲｽﾞ : 1.0KB    更新日時 : ")) << lines[6].toStdString();
  EXPECT_EQ(lines[7], "");
  std::vector<Record> want;
  for (const char* name : {"vq標準.mdb", "vq標準.mdb", "user.mdb"}) {
    // Restore records carry the archive as the first subject and the bare entry name as the
    // second.
    want.push_back({21, archive, name, "ﾘｽﾄｱ開始", "", 0});
    want.push_back({21, archive, name, "ﾘｽﾄｱ終了", "", 0});
  }
  EXPECT_EQ(records(), want);
  // intMainteErr stays 0 when every file went back.
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(BackupRestoreTest, NoKeepsTheFileAndIsLogged) {
  ASSERT_EQ(backup(), 0);
  changeData();
  clearLog();
  restoreAs(31, true);
  // The first answer declines the first overwrite; the other two answers accept the remaining
  // files.
  answers = {ui::vbNo, ui::vbYes, ui::vbYes};
  vqm::M000Res(archive + "|");
  EXPECT_EQ(contents(files[0]), "changed");
  // The declined file gives the first record: a failure with status 1 that names the archive and
  // the bare name.
  EXPECT_EQ(records()[0],
            (Record{21, archive, "vq標準.mdb", "ﾘｽﾄｱ失敗",
                    "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive +
                        "] 内のﾌｧｲﾙ [vq標準.mdb] のﾘｽﾄｱはﾕｰｻﾞｰによってｷｬﾝｾﾙされました。",
                    1}));
  // Declining one file does not stop the next one: the second file is restored.
  EXPECT_NE(contents(files[1]), "changed");
}

TEST_F(BackupRestoreTest, UnattendedRestoreWritesBackOnlyWhatItsRunBackedUp) {
  // Index 0 is the unattended form: no question is asked, as the empty boxes below show.
  backupAs(0);
  ASSERT_EQ(backup(), 0);
  const QList<QByteArray> before = data();
  vqm::EscapeArchive kept = *vqm::identifyEscape(archive);
  // The escape record lists only the first two files as backed up by this run, so the third entry
  // is refused although the archive holds it.
  kept.paths = vqm::escapePaths(files[0] + "|" + files[1] + "|");
  ASSERT_TRUE(vqm::saveEscapeRecord(kept));
  changeData();
  clearLog();
  restoreAs(0, true);
  vqm::M000Res(archive + "|");

  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(contents(files[0]), before[0]);
  EXPECT_EQ(contents(files[1]), before[1]);
  EXPECT_EQ(contents(files[2]), "changed");
  const std::vector<Record> r = records();
  // Start and end records for each of two files, then one failure record for the third.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[4], (Record{21, archive, "user.mdb", "ﾘｽﾄｱ失敗",
                          "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive + "] 内のﾌｧｲﾙ [" + files[2] +
                              "] はこの処理でﾊﾞｯｸｱｯﾌﾟしたﾌｧｲﾙではありません。",
                          1}));
  // A refused file sets intMainteErr to 1.
  EXPECT_EQ(g().intMainteErr, 1);
}

TEST_F(BackupRestoreTest, RestoreIntoAChosenFolderTakesTheBareNames) {
  ASSERT_EQ(backup(), 0);
  // With toOrigin false, the files go into the chosen folder under their bare names.
  restoreAs(31, false, path("into"));
  QDir().mkpath(path("into"));
  answers = {ui::vbYes};
  vqm::M000Res(archive + "|");
  EXPECT_EQ(QDir(path("into")).entryList(QDir::Files), QStringList({"user.mdb", "vq標準.mdb"}));
  EXPECT_EQ(contents(path("into/vq標準.mdb")), data()[1]);  // the second overwrote the first
  // Only one question is asked: the second vq標準.mdb meets the first one just written, while the
  // other two files arrive where no file stands.
  EXPECT_EQ(boxes.size(), 1u);

  clearLog();
  restoreAs(31, false, "");  // no folder chosen: nothing is written anywhere
  vqm::M000Res(archive + "|");
  const std::vector<Record> r = records();
  // Three records, one per entry; the first is checked as a failure for the missing folder.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (Record{21, archive, "vq標準.mdb", "ﾘｽﾄｱ失敗",
                          "ﾘｽﾄｱ先のﾌｫﾙﾀﾞが設定されていません。", 1}));
}

TEST_F(BackupRestoreTest, ManifestLinesThatCouldWriteElsewhereAreRefused) {
  // Each bad line breaks one rule: a relative path, a ".." part, a non-digit entry number, one
  // space instead of two, a doubled '/', and a path that ends in '/'.
  const QStringList bad = {"0000  relative/x.mdb",         "0001  " + path("data/../x.mdb"),
                           "000a  " + path("x.mdb"),       "0002 " + path("x.mdb"),
                           "0003  " + path("data//x.mdb"), "0004  " + path("data/")};
  // A valid line follows the bad ones, so refusing a line does not stop the lines after it.
  archiveWithManifest(bad + QStringList{"0002  " + files[2]});
  write(files[2], "changed");
  restoreAs(31, true);
  vqm::M000Res(archive + "|");

  const std::vector<Record> r = records();
  // One refusal for each bad line, plus a start record and an end record for the valid line.
  ASSERT_EQ(r.size(), bad.size() + 2);
  for (int i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(
        r[i],
        (Record{21, archive, "", "ﾘｽﾄｱ失敗",
                "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive + "] の情報 [" + bad[i] + "] は正しくありません。", 1}));
  }
  EXPECT_EQ(contents(files[2]), data()[2]);
  // Neither the paths as written nor their collapsed forms are created: "data/../x.mdb" would be
  // x.mdb, and "data//x.mdb" would be data/x.mdb.
  EXPECT_FALSE(QFile::exists(path("x.mdb")));
  EXPECT_FALSE(QFile::exists(path("data/x.mdb")));
}

// An archive can come from anywhere: with nobody to ask, one whose manifest names places
// outside the installation's own folders (here the folders of the registered files, the program
// and the backup folder) is not restored at all, with one record that names the archive and
// those places; it writes nothing inside either.
TEST_F(BackupRestoreTest, AnArchiveNamingPlacesOutsideIsNotRestoredWhenNobodyCanAnswer) {
  QDir().mkpath(path("outside"));
  write(path("outside/old.mdb"), "kept");
  const QStringList outside = {"0000  " + path("outside/new/x.mdb"),
                               "0001  " + path("outside/old.mdb")};
  // The third line points into the backup folder, inside the installation, yet it is not written
  // either: the whole archive is refused.
  archiveWithManifest(outside + QStringList{"0002  " + path("back/y.mdb")});
  restoreAs(31, true);
  g().panel.Lab12 = 2;  // a chained step
  // Although Lab0 is the manual index 31, no question is shown with Lab12 at 2, as the empty boxes
  // below show.
  vqm::M000Res(archive + "|");

  // A single record names the first outside path and then counts the others, 1 here.
  EXPECT_EQ(records(),
            (std::vector<Record>{
                {21, archive, "", "ﾘｽﾄｱ失敗",
                 "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive + "] のﾊﾞｯｸｱｯﾌﾟ情報はｼｽﾃﾑのﾌｫﾙﾀﾞの外 [" +
                     path("outside/new/x.mdb") +
                     "] ほか 1 ﾌｧｲﾙ を指しています。確認の画面を出せないため、ﾘｽﾄｱしません。",
                 1}}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(contents(path("outside/old.mdb")), "kept");
  // The missing folder outside/new is not even created.
  EXPECT_FALSE(QFileInfo::exists(path("outside/new")));
  EXPECT_FALSE(QFileInfo::exists(path("back/y.mdb")));
  EXPECT_EQ(g().intMainteErr, 1);
}

// The tool's own backup is trusted to its folders while it stays as written; with a link put
// on the way since, or another archive in its place, it is a foreign archive again: one
// question, No by default. Answered Yes, the files go where the question said.
TEST_F(BackupRestoreTest, AnOwnBackupGoesBackOutsideUnaskedUntilItOrItsPlacesChange) {
  QDir().mkpath(path("mine"));
  const QString mine = path("mine/own.mdb");
  write(mine, "mine");
  // mine lies outside data/ and outside the program folder, but while this run's own backup stays
  // as written, it is restored without the outside question.
  list += mine + "|";
  ASSERT_EQ(backup(), 0);
  const QList<QByteArray> before = data();
  changeData();
  write(mine, "changed");
  restoreAs(31, true);
  vqm::M000Res(archive + "|");
  EXPECT_EQ(data(), before);
  EXPECT_EQ(contents(mine), "mine");
  ASSERT_EQ(boxes.size(), files.size() + 1);  // the overwrite questions only
  for (const ui::Box& b : boxes) EXPECT_EQ(b.title, "ﾌｧｲﾙの上書きの確認");

  // Each retry resets mine, the boxes and the log, and queues the given answers before restoring
  // again.
  const auto restoreMine = [&](std::deque<int> answer) {
    write(mine, "changed");
    boxes.clear();
    clearLog();
    answers = std::move(answer);
    vqm::M000Res(archive + "|");
  };
  // The folder is now a link to another place.
  ASSERT_TRUE(QDir(path("mine")).rename(path("mine"), path("elsewhere")));
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("mine")));
  // With no answers queued, the question takes its default, No, and mine stays "changed".
  restoreMine({});
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].title, "ﾘｽﾄｱ先の確認");
  // The question shows where the link leads, not the path the manifest names.
  EXPECT_TRUE(boxes[0].text.contains("      " + path("elsewhere/own.mdb") + "\r"));
  EXPECT_EQ(contents(mine), "changed");
  // Puts the real folder back before the next case.
  ASSERT_TRUE(QFile::remove(path("mine")));
  ASSERT_TRUE(QDir(path("elsewhere")).rename(path("elsewhere"), path("mine")));

  // Another archive in its place, naming the same file.
  archiveWithManifest({"0000  " + mine});
  restoreMine({});
  ASSERT_FALSE(boxes.empty());
  // A foreign archive asks one question that lists the outside files before anything is written.
  EXPECT_EQ(boxes[0].text, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive +
                               "]\r\rﾊﾞｯｸｱｯﾌﾟ情報の次のﾌｧｲﾙはｼｽﾃﾑのﾌｫﾙﾀﾞの外を指しています。"
                               "\r\r      " +
                               mine + "\r\rこれらのﾌｧｲﾙもﾘｽﾄｱしますか？");
  EXPECT_EQ(contents(mine), "changed");
  EXPECT_EQ(records().back(), (Record{21, archive, "own.mdb", "ﾘｽﾄｱ失敗",
                                      "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive + "] 内のﾌｧｲﾙ [" + mine +
                                          "] のﾘｽﾄｱはﾕｰｻﾞｰによってｷｬﾝｾﾙされました。",
                                      1}));
  // A file the user declined does not set intMainteErr: it stays 0 here, even though the record
  // has status 1.
  EXPECT_EQ(g().intMainteErr, 0);

  restoreMine({ui::vbYes});
  // With Yes, entry 0000 of the foreign archive, which holds the first data file's bytes, is
  // written to mine.
  EXPECT_EQ(contents(mine), before[0]);
}

// An archive is trusted by the bytes that are unpacked: another one at the backup's path when
// the restore opened it is foreign, also once the backup is renamed back before the check.
TEST_F(BackupRestoreTest, AnArchiveIsJudgedByTheFileThatIsUnpacked) {
  ASSERT_EQ(backup(), 0);
  const QByteArray own = QFile::encodeName(path("own.lzh"));
  // The real backup is moved aside so that a foreign archive can be written at its path.
  ASSERT_EQ(std::rename(QFile::encodeName(archive).constData(), own.constData()), 0);
  archiveWithManifest({"0000  " + files[0]});
  // The foreign archive is opened before the real one is moved back, so this descriptor still
  // reads the foreign bytes.
  const lha::Unpacker foreign(archive);
  ASSERT_EQ(std::rename(own.constData(), QFile::encodeName(archive).constData()), 0);
  // writtenBackup judges by the open descriptor, so the real backup now standing at the path does
  // not let the foreign one pass.
  EXPECT_FALSE(vqm::writtenBackup(archive, foreign.descriptor()));
  const lha::Unpacker written(archive);
  EXPECT_TRUE(vqm::writtenBackup(archive, written.descriptor()));
}

TEST_F(BackupRestoreTest, AFailedWriteBackKeepsTheOldFileAndEndsNoRestore) {
  // Three lines: a good one, one whose target is the folder data/b, and one naming entry 0009,
  // which the archive lacks because it packs only 0000 to 0002.
  archiveWithManifest({"0000  " + files[0], "0001  " + path("data/b"), "0009  " + files[1]});
  restoreAs(0, true);
  vqm::EscapeArchive kept = *vqm::identifyEscape(archive);
  // The escape record vouches for all three paths, so each line is tried and none is refused as
  // foreign.
  kept.paths = {files[0], path("data/b"), files[1]};
  ASSERT_TRUE(vqm::saveEscapeRecord(kept));
  write(files[0], "changed");
  write(files[1], "changed");
  vqm::M000Res(archive + "|");

  const std::vector<Record> r = records();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].action, "ﾘｽﾄｱ開始");
  EXPECT_EQ(r[1].action, "ﾘｽﾄｱ終了");
  // A folder in the file's place: decoded, but the rename fails; no end record follows.
  EXPECT_EQ(r[2].action, "ﾘｽﾄｱ開始");
  EXPECT_EQ(r[3].action, "ﾘｽﾄｱ失敗");
  EXPECT_TRUE(r[3].message.startsWith("ﾌｧｲﾙ[" + path("data/b") + "]に書き込めません。"));
  // An entry the archive lacks.
  EXPECT_EQ(r[4], (Record{21, archive, "vq標準.mdb", "ﾘｽﾄｱ失敗",
                          "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive + "] の解凍に失敗しました。", 1}));
  // The folder stays in place, and files[1] keeps "changed" because its entry could not be
  // unpacked.
  EXPECT_TRUE(QFileInfo(path("data/b")).isDir());
  EXPECT_EQ(contents(files[1]), "changed");
  EXPECT_EQ(g().intMainteErr, 1);
  // The failed rename leaves no .part or .VqmRes file behind.
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(BackupRestoreTest, AnArchiveWithoutManifestIsSkippedAndTheNextRestored) {
  ASSERT_EQ(backup(), 0);
  changeData();
  clearLog();
  write(path("plain.lzh"), "no archive");
  restoreAs(1, true);
  vqm::EscapeArchive kept = *vqm::identifyEscape(archive);
  kept.paths = vqm::escapePaths(list);
  ASSERT_TRUE(vqm::saveEscapeRecord(kept));
  // The first path is a plain file and not an archive; its failure is logged, and the next archive
  // in the list is still restored.
  vqm::M000Res(path("plain.lzh") + "|" + archive + "|");
  const std::vector<Record> r = records();
  // One failure record, then a start record and an end record for each of the three files.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0], (Record{21, path("plain.lzh"), "", "ﾘｽﾄｱ失敗",
                          "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + path("plain.lzh") + "] の解凍に失敗しました。", 1}));
  EXPECT_NE(contents(files[0]), "changed");
}

TEST_F(BackupRestoreTest, AMissingFileStopsTheBackupAndKeepsTheOlderArchive) {
  ASSERT_EQ(backup(), 0);
  const QByteArray older = contents(archive);
  // Removing the second file makes packing fail after the first file is done.
  QFile::remove(files[1]);
  clearLog();
  QString msg = kEarlier;
  int err = 0;
  vqm::M000Bak(list, err, 0, msg);

  EXPECT_EQ(err, 1);
  const QString text = "ﾌｧｲﾙ [" + files[1] + "] の圧縮に失敗しました。\r";
  // The failure text is added to msg after what kEarlier left there.
  EXPECT_EQ(msg, kEarlier + text);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_EQ(boxes[0].title, "確認");
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  // One beep goes with the critical box.
  EXPECT_EQ(beeps(), 1);
  const std::vector<Record> want = {
      {30, files[0], "", "ﾊﾞｯｸｱｯﾌﾟ開始", "", 0},
      {30, files[0], "", "ﾊﾞｯｸｱｯﾌﾟ終了", "", 0},
      {30, files[1], "", "ﾊﾞｯｸｱｯﾌﾟ開始", "", 0},
      {30, g().strAppPath + "/Temp/VqBack.Txt", "", "ﾊﾞｯｸｱｯﾌﾟ", text, 1}};
  EXPECT_EQ(records(), want);
  // The older archive is kept byte for byte.
  EXPECT_EQ(contents(archive), older);
  EXPECT_TRUE(leftovers().isEmpty());
}

// The manifest was packed: the failure is the archive's, named with the system's reason.
TEST_F(BackupRestoreTest, AnArchiveThatCannotTakeItsPlaceIsNamed) {
  QDir().mkpath(archive);  // the finished archive cannot take this place
  int err = 0;
  QString msg;
  vqm::M000Bak(list, err, 0, msg);
  EXPECT_EQ(err, 1);
  // The failure names the archive with the reason EISDIR, since a folder holds its path.
  const QString failure = text::writeFailureText(archive, EISDIR) + "\r";
  EXPECT_EQ(msg, failure);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, failure);
  EXPECT_EQ(records().back(),
            (Record{30, g().strAppPath + "/Temp/VqBack.Txt", "", "ﾊﾞｯｸｱｯﾌﾟ", failure, 1}));
  EXPECT_TRUE(leftovers().isEmpty());
}

// The password of the test databases; committedDatabase and the journal helpers all take it.
const QString kDbPassword = QStringLiteral("pw");

// A database of committed rows; what SQLite alone reads in it.
QString committedDatabase(const QString& file) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(file, kDbPassword);
  d.createTable(sample::table("Meant", {sample::field("A000", db::FieldType::Text, 40)}));
  // Twenty rows, which readBySqliteAlone reports as "Meant:20" together with a passing
  // quick_check.
  for (int i = 0; i < 20; ++i)
    d.execute("INSERT INTO Meant VALUES (?)", {QString("row %1").arg(i)});
  ws.close();
  return vqmtest::readBySqliteAlone(file, kDbPassword);
}

// Its bytes alone hold a commit that the journal takes back: the archive and the file, for any
// reader, hold it as last committed.
TEST_F(BackupRestoreTest, ADatabaseWithAHotJournalIsArchivedAsLastCommitted) {
  const QString file = path("data/a/単価.mdb");
  const QString committed = committedDatabase(file);
  ASSERT_EQ(committed.toStdString(), "Meant:20 quick_check:ok");
  // Leaves a hot journal beside the file, so the file's bytes alone do not show the last commit.
  vqmtest::leaveHotJournal(file, kDbPassword);
  // The helper can fail only inside itself; HasFatalFailure stops the test here if it did.
  ASSERT_FALSE(HasFatalFailure());
  // Two files are listed: the database with its journal, then the first data file.
  list = file + "|" + files[0] + "|";

  ASSERT_EQ(backup(), 0);

  EXPECT_EQ(entries(archive), QStringList({"0000", "0001", "VqBack.Txt"}));
  EXPECT_EQ(vqmtest::archivedBySqliteAlone(archive, "0000", kDbPassword).toStdString(),
            committed.toStdString());
  // The file itself now reads as last committed as well, so the journal was played back into it.
  EXPECT_EQ(vqmtest::readBySqliteAlone(file, kDbPassword).toStdString(), committed.toStdString());
  EXPECT_TRUE(boxes.empty());
}

// The journal cannot be played back while another program holds the file: the backup fails
// as on any file it cannot pack, naming why, and changes nothing. Once that program is killed,
// the next backup plays the journal back.
TEST_F(BackupRestoreTest, ADatabaseAnotherProgramIsWritingIsArchivedOnlyOnceItsJournalPlaysBack) {
  const QString file = path("data/a/単価.mdb");
  const QString journal = file + "-journal";
  const QString committed = committedDatabase(file);
  ASSERT_EQ(committed.toStdString(), "Meant:20 quick_check:ok");
  const QByteArray committedBytes = contents(file);
  list = file + "|";
  ASSERT_EQ(backup(), 0);
  const QByteArray older = contents(archive);
  clearLog();

  // The writer holds the file in the middle of a write, leaving a torn file and a live journal.
  vqmtest::LiveWriter writer(file, kDbPassword);
  ASSERT_TRUE(writer.writing());
  ASSERT_TRUE(vqmtest::hotJournal(journal));
  // Snapshots used afterwards to show that the failed backup changed neither the file nor the
  // journal.
  const QByteArray torn = contents(file);
  const QByteArray live = contents(journal);
  ASSERT_TRUE(torn != committedBytes);
  int err = 0;
  QString msg = kEarlier;
  vqm::M000Bak(list, err, 0, msg);

  EXPECT_EQ(err, 1);
  const QString text =
      "ﾌｧｲﾙ [" + file + "] の圧縮に失敗しました。\r" + os::journalFailureText(file, EBUSY) + "\r";
  EXPECT_EQ(msg.toStdString(), (kEarlier + text).toStdString());
  QStringList shown;
  for (const ui::Box& b : boxes) shown << b.text;
  EXPECT_EQ(shown.join('\n').toStdString(), text.toStdString());
  EXPECT_EQ(records(), (std::vector<Record>{
                           {30, file, "", "ﾊﾞｯｸｱｯﾌﾟ開始", "", 0},
                           {30, g().strAppPath + "/Temp/VqBack.Txt", "", "ﾊﾞｯｸｱｯﾌﾟ", text, 1}}));
  EXPECT_TRUE(contents(archive) == older);
  EXPECT_TRUE(contents(file) == torn);
  EXPECT_TRUE(contents(journal) == live);
  EXPECT_TRUE(leftovers().isEmpty());

  // Killing the writer leaves its journal hot, and the next backup is then able to play it back.
  writer.kill();
  ASSERT_TRUE(vqmtest::hotJournal(journal));
  boxes.clear();
  ASSERT_EQ(backup(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(vqmtest::archivedBySqliteAlone(archive, "0000", kDbPassword).toStdString(),
            committed.toStdString());
}

TEST_F(BackupRestoreTest, ACancelBetweenFilesEndsAValidArchiveOfTheFilesDone) {
  int yields = 0;
  // The third yield sets the cancel flag, and packing stops after the file in progress, so two
  // entries and a two-line manifest remain.
  g().events.addBeforeYield([&] {
    if (++yields == 3) g().intCancel = 1;  // after the first file's own yield
  });
  // A cancel between files is not an error: err is 0 and no box is shown.
  ASSERT_EQ(backup(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(entries(archive), QStringList({"0000", "0001", "VqBack.Txt"}));
  EXPECT_EQ(lha::Unpacker(archive).read("VqBack.Txt", 1 << 20),
            text::toCp932("0000  " + files[0] + "\r\n0001  " + files[1] + "\r\n"));
}

TEST_F(BackupRestoreTest, NothingHappensWhenCancelledOnEntry) {
  QDir().mkpath(path("back"));
  write(archive, "older");
  g().intCancel = 1;
  // err keeps its starting -1, because a backup cancelled on entry returns before setting it.
  EXPECT_EQ(backup(), -1);
  // With the cancel flag still set, the restore writes nothing and logs nothing.
  vqm::M000Res(archive + "|");
  EXPECT_EQ(contents(archive), "older");
  EXPECT_TRUE(records().empty());
}

TEST_F(BackupRestoreTest, ListsAreReadAsTheyAreWritten) {
  struct Case {
    QString list;
    QStringList entries;
  };
  const std::vector<Case> cases = {
      {files[0] + "|" + files[1], {"0000", "VqBack.Txt"}},  // no "|", no path
      {files[0] + "|" + files[0] + "|", {"0000", "0001", "VqBack.Txt"}},
  };
  QDir().mkpath(path("back"));
  write(archive, "older");
  int err = -1;
  QString msg;
  vqm::M000Bak("", err, 0, msg);  // nothing to back up: the older archive stays
  EXPECT_EQ(err, 0);
  EXPECT_EQ(contents(archive), "older");
  for (const Case& c : cases) {
    int err = -1;
    QString msg;
    vqm::M000Bak(c.list, err, 0, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    EXPECT_EQ(entries(archive), c.entries) << c.list.toStdString();
  }
}

TEST_F(BackupRestoreTest, AListLongerThanTheEntryNamesIsRefusedBeforeAnything) {
  QString longList;
  // kMaxBackupFiles + 1 names, one more than the backup accepts.
  for (int i = 0; i <= vqm::kMaxBackupFiles; ++i) longList += files[0] + "|";
  int err = 0;
  QString msg;
  vqm::M000Bak(longList, err, 0, msg);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(msg, "ﾊﾞｯｸｱｯﾌﾟするﾌｧｲﾙが10000個を超えています。\r");
  EXPECT_EQ(boxes.size(), 1u);
  // The list is refused before any archive is begun, so no file appears at the archive's path.
  EXPECT_FALSE(QFile::exists(archive));
  // A single record is logged, with status 1.
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].status, 1);
}

}  // namespace

namespace {

TEST_F(BackupRestoreTest, ACancelDuringARestoreStopsAfterTheCurrentFile) {
  ASSERT_EQ(backup(), 0);
  const QList<QByteArray> before = data();
  changeData();
  clearLog();
  int yields = 0;
  g().events.addBeforeYield([&] {
    if (++yields == 2) g().intCancel = 1;  // while the first line is on its way
  });
  restoreAs(30, true);
  vqm::M000Res(archive + "|");
  // Only the first file goes back; the second and third keep "changed".
  EXPECT_EQ(data(), QList<QByteArray>({before[0], "changed", "changed"}));
  // Only the first file's start and end records are logged.
  EXPECT_EQ(records().size(), 2u);
  EXPECT_TRUE(leftovers().isEmpty());
}

// The automatic restore meets, at a file its run backed up, a link that another user made to a
// file of the runner's: it writes nothing through it and names it; the other files go back.
TEST_F(BackupRestoreTest, AnotherUsersLinkAtAFileIsRefusedAndNamed) {
  // Giving a link to another account with lchown needs root, so the test is skipped otherwise.
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  ASSERT_EQ(backup(), 0);
  vqm::EscapeArchive kept = *vqm::identifyEscape(archive);
  kept.paths = files;
  ASSERT_TRUE(vqm::saveEscapeRecord(kept));
  const QList<QByteArray> before = data();
  changeData();
  write(path("runners.mdb"), "the runner's own");
  ASSERT_TRUE(QFile::remove(files[0]));
  ASSERT_TRUE(QFile::link(path("runners.mdb"), files[0]));
  const QByteArray link = QFile::encodeName(files[0]);
  // The link itself, not its target, is given to kNoAccount, which makes it another user's link.
  ASSERT_EQ(::lchown(link.constData(), vqmtest::kNoAccount, vqmtest::kNoAccount), 0);
  clearLog();
  restoreAs(0, true);
  vqm::M000Res(archive + "|");

  // Nothing is written through the link into the runner's file.
  EXPECT_EQ(contents(path("runners.mdb")), "the runner's own");
  EXPECT_TRUE(QFileInfo(files[0]).isSymLink());
  EXPECT_EQ(contents(files[1]), before[1]);
  EXPECT_EQ(contents(files[2]), before[2]);
  const std::vector<Record> r = records();
  ASSERT_EQ(r.size(), 5u);
  // The refusal is the first record and names the link's path; the other two files then go back.
  EXPECT_EQ(r[0], (Record{21, archive, "vq標準.mdb", "ﾘｽﾄｱ失敗",
                          "[" + files[0] + "]へのｱｸｾｽが拒否されました。", 1}));
  EXPECT_EQ(g().intMainteErr, 1);
  EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace
