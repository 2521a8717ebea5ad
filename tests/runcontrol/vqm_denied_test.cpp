// The built vqm run by an installation's owner on a folder or file that an administrator's run
// left the administrator's own: where the system refuses the owner, the run says so with the
// place, once, where it said the path were missing or invalid, or went on without it.

#include "run_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"
#include "settings/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace vqmtest;

namespace {

class VqmDenied : public VqmTest {};

TEST_F(VqmDenied, EachRefusedFolderIsNamedOnceAsARefusal) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  struct Case {
    const char* name;
    // Makes the case's installation and gives the folder or file that the administrator's run
    // left.
    QString (*place)(const sample::Layout&);
    mode_t mode;
    int exitCode;
  } const cases[] = {
      // The run goes on without its text log.
      {"log folder",
       [](const sample::Layout& l) {
         return l.commonAppData + QStringLiteral("/Morvanti/メンテナンス/VQ/VQM");
       },
       0700, 0},
      {"data folder", [](const sample::Layout& l) { return l.dataDir; }, 0000, 1},
      {"backup folder still to be made",
       [](const sample::Layout& l) {
         EXPECT_TRUE(QDir(l.backDir).removeRecursively());
         return l.menteDir;
       },
       0555, 1},
      {"backup folder", [](const sample::Layout& l) { return l.backDir; }, 0755, 1},
      {"data file", [](const sample::Layout& l) { return l.userFile(); }, 0600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sample::Layout l = installWithProgram(path(QString::number(&c - cases)));
    const QString folder = c.place(l);
    if (!QFileInfo(folder).isFile()) {
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    sample::prepareChainedStep(l, 0);
    giveTreeToUnprivilegedUser(appPath(), l.dir);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);

    QProcess p;
    startProgram(p, l, {"r0", l.menteDir}, true);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('[') + folder + "]へのｱｸｾｽが拒否されました。"), 1)
        << err.toStdString();
    for (const char* missing : {"パスが見つかりません。", "パス名が無効です。", "はありません。"}) {
      EXPECT_FALSE(err.contains(QString::fromUtf8(missing))) << err.toStdString();
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
  }
}

QString refusal(const QString& place) { return '[' + place + "]へのｱｸｾｽが拒否されました。"; }

QStringList recordedCalls(const sample::Layout& l) {
  QFile f(l.recordFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// What a refused start could change: the data, the maintenance log, the text logs, the
// settings, and what the suite's programs and the estimating component were asked to do.
QStringList changeable(const sample::Layout& l) {
  const QString textLogs = l.commonAppData + "/Morvanti/メンテナンス/VQ/VQM";
  return sample::dataDump(l) + sample::maintenanceLog(l) + QDir(textLogs).entryList(QDir::Files) +
         recordedCalls(l) +
         QStringList{readText(settings::Store(l.locations()).userFile("VQ")),
                     readText(settings::Store(l.locations()).systemFile("VQ"))};
}

// A file that the run takes its values from, there but left the administrator's alone: the
// owner's run stops before it writes anything and names the file as refused, where it went on
// with defaults in place of the values (the user number 0, no passwords). A missing VQ.ini
// is still run without, and a readable one is read.
TEST_F(VqmDenied, AValueFileThatIsThereButRefusedStopsTheRunBeforeItWrites) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  struct Case {
    const char* name;
    QString (*file)(const sample::Layout&);
  } const cases[] = {
      {"VQ.ini", [](const sample::Layout& l) { return l.vqIni(); }},
      {"passwords", [](const sample::Layout& l) { return l.passwordsFile(); }},
      {"per-user settings",
       [](const sample::Layout& l) { return settings::Store(l.locations()).userFile("VQ"); }},
      {"machine-wide settings",
       [](const sample::Layout& l) { return settings::Store(l.locations()).systemFile("VQ"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sample::Layout l =
        installWithProgram(path(QString("value") + QString::number(&c - cases)));
    sample::prepareChainedStep(l, 0);
    giveTreeToUnprivilegedUser(appPath(), l.dir);
    const QString file = c.file(l);
    ASSERT_TRUE(QFileInfo(file).isFile());
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    const QStringList before = changeable(l);

    QProcess p;
    startProgram(p, l, {"r0", l.menteDir}, true);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(err.count(refusal(file)), 1) << err.toStdString();
    EXPECT_EQ(err.count("ｱｸｾｽが拒否されました。"), 1) << err.toStdString();
    EXPECT_TRUE(changeable(l) == before) << "the refused start changed something";
  }
}

TEST_F(VqmDenied, AMissingVqIniIsRunWithoutAndAReadableOneIsRead) {
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "readable");
    const sample::Layout l = installWithProgram(path(missing ? "missing" : "readable"));
    if (missing) {
      ASSERT_TRUE(QFile::remove(l.vqIni()));
    }
    sample::prepareChainedStep(l, 0);
    giveTreeToUnprivilegedUser(appPath(), l.dir);

    QProcess p;
    startProgram(p, l, {"r0", l.menteDir}, true);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_FALSE(err.contains("ｱｸｾｽが拒否されました。")) << err.toStdString();
    const QStringList component = recordedCalls(l).filter("VqComponent");
    ASSERT_FALSE(component.isEmpty()) << err.toStdString();
    const QString user = missing ? "0" : QString::number(sample::kProCode);
    for (const QString& call : component) {
      EXPECT_TRUE(call.contains("\"ProCode\":\"" + user + '"')) << call.toStdString();
    }
  }
}

}  // namespace
