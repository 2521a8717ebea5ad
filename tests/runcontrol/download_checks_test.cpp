// The download checks on the sample's two lists (the maker's names 差分/0013.lzh, the local
// one only 差分/0012.lzh) and the start and end rows of a successful run.

#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000mntrec.h"

#include "support/db_fixture.h"
#include "support/installation.h"
#include "support/sysdb_fixture.h"

#include "sample/databases.h"
#include "sample/layout.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace vqm;
using namespace vqmtest;

namespace {

// Builds a timestamp to the minute with zero seconds, as the list versions and the fake clock use.
QDateTime at(int y, int m, int d, int h, int min) {
  return QDateTime(QDate(y, m, d), QTime(h, min));
}

const QDateTime kVersion = at(2024, 6, 1, 10, 0);  // the sample's supplied version of 0013.lzh

// Each test starts from a fresh sample installation whose log goes to the app path; `folder` keeps
// a trailing slash, as every folder argument passed to the checks here does.
class DownloadChecksTest : public SampleInstallation {
 protected:
  void SetUp() override {
    SampleInstallation::SetUp();
    g().ProCode = sample::kProCode;
    g().strLogDir = appPath();
    folder = layout().diffDir + "/";
  }

  // Adds rows to T000 of a list: name, folder, version, size.
  void addFiles(const QString& list, const std::vector<QVariantList>& files) {
    db::Workspace ws;
    db::Database d = ws.openDatabase(list, false, false, testPassword("W"));
    std::vector<QVariantList> rows;
    int no = 100;  // after the rows the sample's lists hold
    for (const QVariantList& f : files) {
      // Each row is numbered on from 100, then holds the name, folder, version, two empty columns,
      // the size (0 when the entry has no fourth item) and a final 0.
      rows.push_back({++no, f[0], f[1], f[2], QVariant(), QVariant(), f.value(3, 0), 0});
    }
    sample::addRows(d, "T000", rows);
    ws.close();
  }

  void execute(const QString& list, const QString& sql) {
    db::Workspace ws;
    ws.openDatabase(list, false, false, testPassword("W")).execute(sql);
    ws.close();
  }

  // Used both to list a renamed archive at its true size and to write one byte more so the size
  // check fails.
  qint64 archiveSize() const { return QFileInfo(layout().diffArchive()).size(); }

  // A file of the given size in the update folder.
  void writeArchive(const QString& name, qint64 size) {
    // QFile's WriteOnly truncates, so this replaces any archive of that name with exactly `size`
    // bytes of 'x'.
    QFile f(layout().diffDir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
  }

  // Opens the supplied list into slotListSrc and the local one into slotListDst; both calls share
  // `err`, which is checked once after the second.
  void openLists() {
    int err = 0;
    QString msg;
    dbopenretry(layout().suppliedList(), slotListSrc, true, testPassword("W"), err, false, msg);
    dbopenretry(layout().localList(), slotListDst, true, testPassword("W"), err, false, msg);
    ASSERT_EQ(err, 0) << msg.toStdString();
  }

  // Always checks against the supplied list, so the lists must already be open through openLists.
  bool verChk(const QString& pattern) {
    return M000VerChk(folder, pattern, layout().suppliedList());
  }

  QStringList logLines() const { return readLogLines(path("VQS.log")); }

  QStringList timeRows(const QString& list) {
    db::Workspace ws;
    db::Database d = ws.openDatabase(list, false, false, testPassword("W"));
    const QStringList rows = dbtest::dumpRows(d, "T001", "Key00");
    ws.close();
    return rows;
  }

  QString folder;
};

TEST_F(DownloadChecksTest, AFileIsDueByTheLocalVersion) {
  struct Case {
    const char* what;
    QVariant local;  // D000 of a local row of 差分/0013.lzh; none when not valid
    QDateTime now;
    bool due;
    bool logged;
  };
  const QDateTime later = at(2024, 6, 2, 9, 0);
  // A file is due when it is missing or older locally, or when the local version is later than the
  // clock, which forces it due and writes one log line.
  const Case cases[] = {
      {"not listed locally", QVariant(), later, true, false},
      {"older locally", at(2024, 5, 1, 0, 0), later, true, false},
      {"same version", kVersion, later, false, false},
      {"newer locally", at(2024, 6, 1, 12, 0), later, false, false},
      {"local one minute in the future", kVersion, at(2024, 6, 1, 9, 59), true, true},
      {"Null local version", QVariant::fromValue(QDateTime()), later, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first removes any local row, so only the row added below is seen.
    execute(layout().localList(), "DELETE FROM T000 WHERE M013 = '0013.lzh'");
    if (c.local.isValid()) {
      // A valid variant holding an invalid date becomes a null D000, which counts as due like a
      // missing row.
      const QVariant d000 = c.local.toDateTime().isValid() ? c.local : QVariant();
      addFiles(layout().localList(), {{"0013.LZH", "差分/", d000}});
    }
    QFile::remove(path("VQS.log"));
    // In the future case the local version 10:00 is one minute past the clock's 9:59.
    clock->setNow(c.now);
    openLists();
    EXPECT_EQ(verChk("0013.lzh"), c.due);
    EXPECT_EQ(logLines().size(), c.logged ? 1 : 0);
    if (c.logged) {
      EXPECT_TRUE(logLines().value(0).endsWith(
          ",ファイル:差分/0013.lzh バージョン:2024/06/01 10:00:00"
          " [日付が今日よりも未来の日付になっていたら強制的にﾒﾝﾃﾅﾝｽ対象にする]"))
          << logLines().value(0).toStdString();
    }
    // Afterwards the recordsets are released while both databases stay open for the next call.
    EXPECT_FALSE(g().rsSlot[slotListSrc].isSet());
    EXPECT_FALSE(g().rsSlot[slotListDst].isSet());
    EXPECT_TRUE(g().dbSlot[slotListSrc].isOpen());
    EXPECT_TRUE(g().dbSlot[slotListDst].isOpen());
  }
}

TEST_F(DownloadChecksTest, TheWalkGoesOnPastCurrentFilesAndStopsAtAWrongSize) {
  clock->setNow(at(2024, 7, 1, 0, 0));
  addFiles(layout().localList(), {{"0013.lzh", "差分/", kVersion}});
  writeArchive("0016.lzh", 50);
  addFiles(layout().suppliedList(), {{"0016.lzh", "差分/", kVersion, 50}});
  openLists();
  // 0013 matches its local version, but 0016 is listed only in the supplied list, so the pattern
  // as a whole is due.
  EXPECT_TRUE(verChk("*.lzh"));    // 0013 is current, 0016 is not listed locally
  EXPECT_FALSE(verChk("0013.*"));  // only the current one
  EXPECT_FALSE(verChk("*.txt"));
  // A file of another folder never counts.
  EXPECT_FALSE(M000VerChk(layout().menteDir + "/", "*.lzh", layout().suppliedList()));

  // 0013.lzh on disk no longer has the listed size: the whole call says no, though 0016 is due.
  writeArchive("0013.lzh", archiveSize() + 1);
  // One listed file of the wrong size makes the whole call false, though 0016 alone is still due.
  EXPECT_FALSE(verChk("*.lzh"));
  EXPECT_TRUE(verChk("0016.lzh"));
}

TEST_F(DownloadChecksTest, NamesCompareInLowerCaseAndANullSuppliedDateIsTheZeroDate) {
  clock->setNow(at(2024, 7, 1, 0, 0));
  // On disk and in the supplied list in capitals; the local list has it in small letters.
  const qint64 size = archiveSize();
  ASSERT_TRUE(QFile::rename(layout().diffArchive(), layout().diffDir + "/0015.LZH"));
  addFiles(layout().suppliedList(), {{"0015.LZH", "差分/", QVariant(), size}});
  // 1899-12-30 is the zero date of OLE automation dates; with the null supplied date read as that
  // date, the versions match and the file is not due until the local row goes.
  addFiles(layout().localList(), {{"0015.lzh", "差分/", at(1899, 12, 30, 0, 0)}});
  openLists();
  EXPECT_FALSE(verChk("0015.Lzh"));
  execute(layout().localList(), "DELETE FROM T000 WHERE M013 = '0015.lzh'");
  EXPECT_TRUE(verChk("0015.Lzh"));
}

TEST_F(DownloadChecksTest, AListedFileMissingOnDiskIsAnError) {
  ASSERT_TRUE(QFile::remove(layout().diffArchive()));
  openLists();
  // Error 53 is raised for the listed 0013.lzh that is gone from disk; the recordset slots are
  // cleared even so.
  try {
    verChk("0013.lzh");
    ADD_FAILURE() << "no error";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), 53);
  }
  EXPECT_FALSE(g().rsSlot[slotListSrc].isSet());
  EXPECT_FALSE(g().rsSlot[slotListDst].isSet());
}

// 0012.lzh is not in the supplied list, so it is false whatever the local list holds; the open
// list slots stay usable for verChk afterwards.
TEST_F(DownloadChecksTest, DwnChkLooksAtTheListAloneAndLeavesTheSlotsAsTheyWere) {
  openLists();
  EXPECT_TRUE(verChk("0013.lzh"));
  const QString list = layout().suppliedList();
  EXPECT_TRUE(M000DwnChk(folder, "0013.LZH", list));
  EXPECT_TRUE(M000DwnChk(folder, "*.lzh", list));
  EXPECT_FALSE(M000DwnChk(folder, "0012.lzh", list));
  EXPECT_FALSE(M000DwnChk(layout().menteDir + "/", "0013.lzh", list));
  EXPECT_TRUE(g().dbSlot[slotListSrc].isOpen());
  EXPECT_TRUE(g().dbSlot[slotListDst].isOpen());
  EXPECT_TRUE(verChk("0013.lzh"));

  // With an empty supplied list nothing matches, even the pattern "*".
  execute(list, "DELETE FROM T000");
  EXPECT_FALSE(M000DwnChk(folder, "*", list));
  EXPECT_FALSE(verChk("*"));
}

TEST_F(DownloadChecksTest, MntRecWritesTheRootCopyOnly) {
  // The padded path still reaches the source folder; each run rewrites only the end row, while the
  // start row keeps datMainteTime[0].
  g().strMentePath = " " + layout().menteDir + " ";
  g().datMainteTime[0] = at(2024, 5, 15, 9, 30);
  const QStringList suppliedRows = timeRows(layout().suppliedList());
  for (const QDateTime& end : {at(2024, 5, 15, 9, 45), at(2024, 5, 15, 11, 5)}) {
    clock->setNow(end);
    ASSERT_NO_THROW(M000MntRec());
    EXPECT_EQ(g().datMainteTime[1], end);
    // In key order: 終 (U+7D42) before 開 (U+958B).
    EXPECT_EQ(timeRows(layout().localList()),
              (QStringList{"QString:メンテナンス終了 | QDateTime:" +
                               end.toString("yyyy-MM-ddTHH:mm:ss.zzz") + " | int:0 | QString:",
                           "QString:メンテナンス開始 | QDateTime:2024-05-15T09:30:00.000 | "
                           "int:0 | QString:"}));
  }
  // The supplied list's rows are left untouched and the download slots are closed again.
  EXPECT_EQ(timeRows(layout().suppliedList()), suppliedRows);
  EXPECT_FALSE(g().dbSlot[slotDown].isOpen());
  EXPECT_FALSE(g().rsSlot[slotDown].isOpen());
}

TEST_F(DownloadChecksTest, MntRecAddsMissingRowsAndFindsFilesInAnyCase) {
  // With T001 emptied and the list renamed to capitals, both rows are added back.
  execute(layout().localList(), "DELETE FROM T001");
  ASSERT_TRUE(QFile::rename(layout().localList(), layout().root + "/000123.MDB"));
  // Only the part past the installation's folder is put in capitals, so the folder lookup must
  // ignore case.
  g().strMentePath = layout().menteDir.toUpper().replace(layout().dir.toUpper(), layout().dir);
  g().datMainteTime[0] = at(2024, 5, 15, 9, 30);
  ASSERT_NO_THROW(M000MntRec());
  EXPECT_EQ(timeRows(layout().root + "/000123.MDB").size(), 2);
}

TEST_F(DownloadChecksTest, MntRecWritesNothingWithoutBothFiles) {
  const QString local = layout().localList();
  const QStringList before = timeRows(local);
  // In each case nothing is written and datMainteTime[1] stays invalid.
  const auto expectNothing = [&](const char* what, const QString& list) {
    SCOPED_TRACE(what);
    ASSERT_NO_THROW(M000MntRec());
    EXPECT_FALSE(g().datMainteTime[1].isValid());
    EXPECT_EQ(timeRows(list), before);
  };
  g().strMentePath.clear();
  expectNothing("no source folder", local);
  g().strMentePath = "5";
  expectNothing("a resume row in place of a folder", local);

  g().strMentePath = layout().menteDir;
  // Editions 3, 9, 15 and 18 name their local list with a prefix, which is not looked for.
  g().ProKubu = 3;
  const QString prefixed = layout().root + "/pqnw000123.mdb";
  ASSERT_TRUE(QFile::rename(local, prefixed));
  expectNothing("only the prefixed local list", prefixed);
  ASSERT_TRUE(QFile::rename(prefixed, local));
  g().ProKubu = 0;

  // Without the supplied list in the source folder nothing is written either.
  ASSERT_TRUE(QFile::remove(layout().suppliedList()));
  expectNothing("no list in the source folder", local);
}

TEST_F(DownloadChecksTest, MntRecReportsALocalListItCannotOpen) {
  g().strMentePath = layout().menteDir;
  QFile f(layout().localList());
  // A hundred bytes of 'x' replace the local list, so opening it fails with kErrCannotOpen and
  // slotDown is left closed.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QByteArray(100, 'x'));
  f.close();
  EXPECT_EQ(dbtest::errorOf([] { M000MntRec(); }), db::kErrCannotOpen);
  EXPECT_FALSE(g().dbSlot[slotDown].isOpen());
}

}  // namespace
