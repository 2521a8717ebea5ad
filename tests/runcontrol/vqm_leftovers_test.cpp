// A compaction killed midway leaves its temporary file, that file's journal and its lock file
// beside the data file. The next run of the built program takes them away, whichever files it
// compacts itself, and leaves files that are no leftovers of the installation's data alone.

#include "run_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/maintelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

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
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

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
