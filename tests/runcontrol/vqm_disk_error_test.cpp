// The built vqm run as the suite's main program chains it, on a disk that fails with an I/O
// error as one file the run writes is synced: the failure record names the file it wrote and
// the system's error, rather than a failed unpacking of the delivery or a refused access.

#include "run_fixture.h"
#include "support/vqm_test.h"

#include "sample/databases.h"
#include "sample/datadump.h"
#include "sample/files.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include "db/db.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

using namespace vqmtest;

namespace {

// A user base-price file in the added files of the source folder, due by the maker's list: an
// update file of one data set, which the installation does not have yet. The next year's
// yearly file goes, so that no file is new to the data folder but this one: an installed one
// stays after a failed run, as the escape backup holds only the files the run had before.
void addUserBasePrices(const sample::Layout& l) {
  ASSERT_TRUE(QFile::remove(l.menteDir + "/2025年度基礎単価01.mdb"));
  const sample::Passwords passwords = sample::readPasswords(l.passwordsFile());
  const QString file = l.addedDir() + "/ﾕｰｻﾞｰ基礎単価02.mdb";
  const QString set = "T210_202504_0000009";
  const QString password = sample::passwordOf(passwords, "C");
  sample::createMarkedFile(file, password, "基礎_202504_0000009_ﾕｰｻﾞｰ", "ﾕｰｻﾞｰ基礎単価02", {set});
  {
    db::Workspace ws;
    // Data sets are of format version 1.
    ws.openDatabase(file, false, false, password)
        .execute("UPDATE Data SET I000 = 1 WHERE A000 LIKE '基礎%'");
    ws.close();
  }
  sample::addListedFiles(l.suppliedList(), sample::passwordOf(passwords, "W"),
                         {{"ﾕｰｻﾞｰ基礎単価02.mdb", "追加/00/", QDateTime(QDate(2024, 6, 1), QTime()),
                           QFileInfo(file).size()}});
}

class VqmDiskError : public VqmTest {};

TEST_F(VqmDiskError, AFailedSyncNamesTheFileWrittenAndTheSystemsError) {
  using Layout = sample::Layout;
  struct Case {
    QString name;
    int operation;
    QString synced;  // the files whose syncs fail (a pattern of their names)
    int after;       // the syncs of those files that go on first
    std::function<QString(const Layout&)> said;  // what a failure record says
    // The data stays as it was: the set goes back, or nothing is applied.
    bool dataKept;
    std::function<void(const Layout&)> prepare = {};
  };
  const auto written = [](const QString& file) {
    return "ﾌｧｲﾙ[" + file + "]に書き込めません。(" + QString::fromLocal8Bit(std::strerror(EIO)) +
           ")";
  };
  const std::vector<Case> cases = {
      // Unpacked beside its place (synced there), then put in its place (synced again).
      {"the standard set's unpacking", 1, "~vq標準.mdb.new", 0,
       [&](const Layout& l) { return written(l.dataDir + "/~vq標準.mdb.new"); }, true},
      {"the standard set's install", 1, "~vq標準.mdb.new", 1,
       [&](const Layout& l) { return written(l.stdFile()); }, true},
      // After the update: the standard file is not in the escape backup of the sample's run.
      {"the compaction", 0, "vq標準.mdb.VqmNew-*", 0,
       [&](const Layout& l) { return written(l.stdFile()); }, false},
      // The first run's list: a run that cannot make it applies nothing it could not register.
      {"the new download list", 0, "000123.mdb.VqmNew-*", 0,
       [&](const Layout& l) { return written(l.localList()); }, true,
       [](const Layout& l) { ASSERT_TRUE(QFile::remove(l.localList())); }},
      // The copy of a yearly file into the data folder, in the old runtime's words.
      {"the yearly file's copy", 2, "2025年度基礎単価01.mdb.*", 0,
       [](const Layout& l) {
         return "デバイス I/O エラーです。 [" + l.dataDir + "/2025年度基礎単価01.mdb]";
       },
       true},
      // The escape backup's archive: not the packing of the manifest, which went well.
      {"the escape backup", 0, "VqEscape00.lzh.part", 0,
       [&](const Layout& l) { return written(l.backDir + "/VqEscape00.lzh"); }, true},
      // The list of user rows a standard revision makes before the standard data change.
      {"the user rows' list", 1, "UpDate.Txt.VqmNew-*", 0,
       [&](const Layout& l) { return written(l.appPath + "/Mente/UpDate.Txt"); }, true},
      // A user base-price file the installation does not have yet is copied in whole.
      {"the user price file's install", 2, "ﾕｰｻﾞｰ基礎単価02.mdb.*", 0,
       [&](const Layout& l) { return written(l.dataDir + "/ﾕｰｻﾞｰ基礎単価02.mdb"); }, true,
       addUserBasePrices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const Layout l = installWithProgram(path("case" + QString::number(&c - cases.data())));
    if (c.prepare) c.prepare(l);
    const QStringList before = sample::dataDump(l);

    QProcess p;
    startChainedStep(p, l, c.operation, QString(), syncFails(c.synced, c.after));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QStringList failures = sample::maintenanceLog(l).filter(" | 異常 | ");

    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString all = failures.join("\n");
    EXPECT_TRUE(all.contains(c.said(l))) << all.toStdString();
    // Nothing refused the run access.
    EXPECT_FALSE(all.contains("アクセス権がないか") || all.contains("書き込みできません。"))
        << all.toStdString();
    if (c.dataKept) {
      EXPECT_EQ(sample::dataChanges(before, sample::dataDump(l)), QStringList());
    }
  }
}

}  // namespace
