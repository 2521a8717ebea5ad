// A run killed midway leaves its temporaries: a compaction its temporary file, that file's
// journal and its lock file beside the data file, and so on for every kind. The next run of the
// built program takes them away, whichever work it does itself, and leaves files that are no
// leftovers of the installation's runs alone; a live run's stay while it holds the installation.

#include "run_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/maintelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <signal.h>

using namespace vqmtest;

namespace {

class VqmLeftovers : public VqmTest {
 protected:
  // A whole chained step; its exit code.
  static int run(const sample::Layout& l, int operation) {
    QProcess p;
    startChainedStep(p, l, operation);
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // The rows of one data file, as the sample lists them.
  static QStringList rowsOf(const sample::Layout& l, const QString& file) {
    const QString name = QFileInfo(file).fileName() + '\t';
    QStringList rows;
    for (const QString& line : sample::dataDump(l)) {
      if (line.startsWith(name)) rows << line;
    }
    return rows;
  }

  // Temporary and lock files beside the data and the link database.
  static QStringList leftovers(const sample::Layout& l) {
    QStringList out;
    for (const QString& dir : {l.dataDir, QFileInfo(l.linkDb()).path()}) {
      for (const QString& name :
           QDir(dir).entryList({"*.New*", "*.VqmNew-*", "*.ldb"}, QDir::Files | QDir::Hidden)) {
        out << name;
      }
    }
    out.sort();
    return out;
  }

  static void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  static QStringList existing(const QStringList& paths) {
    QStringList found;
    for (const QString& p : paths) {
      if (QFileInfo::exists(p)) found << p;
    }
    return found;
  }

  // Temporaries beside the data files, as "name" each.
  static QStringList newFilesOfTheData(const sample::Layout& l) {
    return QDir(l.dataDir).entryList({"*.VqmNew-*"}, QDir::Files | QDir::Hidden, QDir::Name);
  }
};

// What killed runs leave of every kind: the first run's new download list, killed as it commits
// (the file, its journal left hot and its lock file); and, named as a kill leaves them, a
// restore's file, a backup's archive, a standard set's file, a whole-file write's, a copy's and a
// compaction's files, a day's text log begun anew, the staging folders of a backup check, an
// unpacking, a look into an archive and the DLL update, and a journal beside the log that holds
// nothing to play back. The next run removes every one and leaves the user's files of like names.
TEST_F(VqmLeftovers, TheNextRunRemovesTheTemporariesOfEveryKindThatAKilledRunLeft) {
  const sample::Layout l = installWithProgram(path("killed"));
  const QString list = QFileInfo(l.localList()).fileName();
  ASSERT_TRUE(QFile::remove(l.localList()));
  {
    QProcess p;
    startChainedStep(p, l, 6, QString(), killAtCommit(2, list + ".VqmNew-*"));
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
  }
  const QStringList newList =
      QDir(l.root).entryList({list + ".VqmNew-*"}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(newList.filter("-journal").size(), 1) << newList.join(' ').toStdString();
  ASSERT_EQ(newList.filter(".ldb").size(), 1) << newList.join(' ').toStdString();
  QStringList left;
  for (const QString& name : newList) left << l.root + "/" + name;

  const QStringList files = {
      l.sysDb() + ".VqmRes",
      l.userFile() + ".VqmRes",
      l.backDir + "/VqBack30.lzh.part",
      l.dataDir + "/~vq標準.mdb.new",
      l.vqIni() + ".VqmNew-Ab12Cd",
      l.actualPriceFile() + ".VqmNew-Zz0099",
      l.stdFile() + ".VqmNew-k1LLed",
      l.stdFile() + ".VqmNew-k1LLed-journal",
      l.appPath + "/Temp/VqBack-Q1w2E3/VqBack.Txt",
      l.appPath + "/Temp/.lzh-extract-XyZabc/1",
      l.appPath + "/Temp/m000txt-AbCdEf/vq標準.mdb",
      l.appPath + "/TEMP/DLLUpdate-abcDEF/VQM.dll",
      l.commonAppData + "/Morvanti/メンテナンス/VQ/VQM/VQS3.log.VqmNew-Lg0q9Z"};
  for (const QString& file : files) writeFile(file, "left");
  writeFile(l.logDb() + "-journal", QByteArray(512, '\0'));
  left << files << l.logDb() + "-journal";
  for (const char* folder : {"VqBack-Q1w2E3", ".lzh-extract-XyZabc", "m000txt-AbCdEf"}) {
    left << l.appPath + "/Temp/" + QLatin1String(folder);
  }
  left << l.appPath + "/TEMP/DLLUpdate-abcDEF";
  // The user's files of like names (the work folder Temp loses its files at every run).
  const QStringList kept = {l.backDir + "/メモ.part", l.dataDir + "/~メモ.txt.new",
                            l.vqIni() + ".VqmNew-Ab12C", l.appPath + "/VqBack-Q1w2E3.txt",
                            l.appPath + "/VqBack-AbCdEf"};
  for (const QString& file : kept) writeFile(file, "the user's");
  writeFile(l.appPath + "/Temp/VqBack-abc/memo", "the user's");

  ASSERT_EQ(run(l, 6), 0) << sample::maintenanceLog(l).join("\n").toStdString();
  EXPECT_EQ(existing(left), QStringList());
  EXPECT_EQ(existing(kept), kept);
  EXPECT_TRUE(QFileInfo::exists(l.appPath + "/Temp/VqBack-abc/memo"));
  EXPECT_EQ(QDir(l.root).entryList({list + "*"}, QDir::Files | QDir::Hidden), QStringList{list});
}

// A run that holds the installation may be writing its temporaries at any moment: a start beside
// it is handed on before it looks at any of them, and the run then ends as an undisturbed one.
TEST_F(VqmLeftovers, TheTemporariesOfALiveRunAreLeftAlone) {
  const sample::Layout l = installWithProgram(path("live"));
  const QString user = QFileInfo(l.userFile()).fileName();
  QProcess first;
  // Stopped at the first commit of its compaction of the user file, with that file's new copy
  // and journal beside it.
  startChainedStep(first, l, 6, QString(), stopAtCommit(1, user + ".VqmNew-*"));
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(waitUntilStopped(first));
  const QStringList during = newFilesOfTheData(l);
  ASSERT_EQ(during.filter("-journal").size(), 1) << during.join(' ').toStdString();
  // What a killed run would have left beside it.
  const QString restored = l.sysDb() + ".VqmRes";
  writeFile(restored, "left");

  QProcess second;
  startProgram(second, l, {"r6", l.menteDir});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_EQ(newFilesOfTheData(l), during);
  EXPECT_TRUE(QFileInfo::exists(restored));

  ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
  ASSERT_TRUE(first.waitForFinished(120000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0) << sample::maintenanceLog(l).join("\n").toStdString();
  EXPECT_EQ(newFilesOfTheData(l), QStringList());
}

TEST_F(VqmLeftovers, TheNextRunRemovesWhatAKilledCompactionLeftAndTheDataStaysWhole) {
  const sample::Layout clean = installWithProgram(path("clean"));
  ASSERT_EQ(run(clean, 0), 0);
  const QStringList compacted = rowsOf(clean, clean.rentalFile(2024));
  ASSERT_FALSE(compacted.isEmpty());

  const sample::Layout l = installWithProgram(path("killed"));
  const QString rental = l.rentalFile(2024);
  const QString stem = rental.left(rental.lastIndexOf('.'));
  {
    // The differential update compacts its files at its end; it is killed while it writes the
    // compacted copy of the rental prices.
    QProcess p;
    startChainedStep(p, l, 0);
    ASSERT_TRUE(p.waitForStarted(10000));
    killWhen(
        p,
        [&] {
          for (const QString& name : leftovers(l)) {
            if (name.startsWith(QFileInfo(rental).fileName() + ".VqmNew-") &&
                name.endsWith("-journal")) {
              return true;
            }
          }
          return false;
        },
        100);
  }
  ASSERT_TRUE(leftovers(l).join('|').contains(QFileInfo(rental).fileName() + ".VqmNew-"))
      << leftovers(l).join(' ').toStdString();
  ASSERT_TRUE(QFileInfo::exists(stem + ".ldb"));
  // The user's own files of such names, beside no data file of the installation, or of the
  // name the old naming rule gave the rental prices' temporary file.
  writeFile(l.dataDir + "/メモ.New", "memo");
  writeFile(l.dataDir + "/メモ.ldb",
            "VQM 999999999@" + QSysInfo::machineHostName().toUtf8() + "\r\n");
  writeFile(stem + ".New", "the user's");

  // Another operation, which compacts no file of the unit prices.
  ASSERT_EQ(run(l, 6), 0) << sample::maintenanceLog(l).join("\n").toStdString();
  EXPECT_EQ(leftovers(l),
            QStringList({QFileInfo(stem).fileName() + ".New", "メモ.New", "メモ.ldb"}));
  EXPECT_EQ(rowsOf(l, rental), compacted);
}

}  // namespace
