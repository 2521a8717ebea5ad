// The system self-update: which system archive is due, its installation, the updater's start
// and the end of the program, also in the middle of a differential update run.

#include "diff_fixture.h"

#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "support/standins.h"
#include "support/sysdb_fixture.h"
#include "update/maintesys.h"

#include "lha/lha.h"
#include "os/files.h"
#include "sample/tables.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace vqm;
using updatetest::DiffTest;

namespace {

// Fixture that builds system archives in the source folder, runs maintesys or a whole update run,
// and reads back what the updater script was called with.
class MainteSysTest : public DiffTest {
 protected:
  // SYS<v>.lzh with the updater VqU<v>.EXE, a script that records its arguments.
  QString systemArchive(const QString& v, bool withUpdater = true) {
    const QString stage = path("stage/sys" + v + "/");
    QDir().mkpath(stage);
    const QString program = stage + "VqU" + v + ".EXE";
    const QString other = stage + "readme.txt";
    // The script writes its arguments to calls.tmp and then renames it to calls. updaterCalls()
    // waits only for calls to exist, so it never reads a half-written list.
    EXPECT_TRUE(
        os::writeFileAtomic(program, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + path("calls.tmp") +
                                      "'\nmv '" + path("calls.tmp") + "' '" + path("calls") + "'\n")
                                         .toUtf8())
            .ok());
    EXPECT_TRUE(os::writeFileAtomic(other, "x").ok());
    const QString archive = source + "SYS" + v + ".lzh";
    // The readme always goes in, so an archive without the updater still unpacks and fails only on
    // the missing VqU<v>.EXE.
    lha::addFile(archive, other);
    if (withUpdater) lha::addFile(archive, program);
    return archive;
  }

  // What the updater was called with; it runs on its own, so its answer may take a moment.
  QStringList updaterCalls() {
    // Polls every 5 ms for up to 10 seconds, since the updater is started and not waited for.
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(path("calls")) && !deadline.hasExpired()) QThread::msleep(5);
    QStringList lines = vqmtest::readText(path("calls")).split('\n');
    // Drops the empty string that the final newline of the script's output leaves.
    lines.removeAll("");
    return lines;
  }

  int rowCount() const { return g().panel.SS(0).MaxRows(); }
};

TEST_F(MainteSysTest, TheLowestDueVersionIsChosen) {
  struct Case {
    QStringList versions;
    QString previous, current;
    bool afterLastRow;
    QString chosen;  // "" none
  };
  // The cases encode this rule. Before the last row, the lowest version above previous and not
  // above current is due: 0021 among 0021/0022/0023 when previous is 0020 and current is 0022. At
  // or after the last row, the lowest version not below current is due: 0022 there.
  const std::vector<Case> cases = {
      {{"0021", "0023", "0022"}, "0020", "0022", false, "0021"},
      {{"0021", "0023", "0022"}, "0020", "0022", true, "0022"},
      {{"0021", "0023", "0022"}, "0022", "0022", false, ""},
      {{"0020"}, "0019", "0021", true, ""},
      // Versions compare as text: a letter sorts after every digit.
      {{"002A", "0029"}, "0020", "002A", false, "0029"},
      {{"002A"}, "0020", "0029", false, ""},
      {{"002A"}, "0020", "0025", true, "002A"},
  };
  // Two grid rows give row 2 a position apart from rowCount(), so the before and after cases
  // differ.
  addRow(path("x/0021.lzh"), "T130");
  addRow(path("x/0022.lzh"), "T130");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versions.join(",").toStdString() + " " + c.current.toStdString() +
                 (c.afterLastRow ? " after" : " before"));
    // Each case starts from an empty source folder, no updater output, no SS0.DAT, an empty log
    // and no stub calls, so nothing carries over from the previous case.
    QDir(source).removeRecursively();
    QDir().mkpath(source);
    QFile::remove(path("calls"));
    QFile::remove(path("root/Sys/SS0.DAT"));
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    vqmtest::stubs().calls.clear();
    g().strMainte[3] = c.previous;
    for (const QString& v : c.versions) systemArchive(v);
    const qint32 row = c.afterLastRow ? rowCount() : 2;
    // The return value is true only when an archive was installed and the program was ended;
    // SS0.DAT and the endProgram() stub are checked alongside it.
    const bool ended = maintesys(0, c.current, c.previous, row, work);
    EXPECT_EQ(ended, !c.chosen.isEmpty());
    EXPECT_EQ(QFileInfo::exists(path("root/Sys/SS0.DAT")), !c.chosen.isEmpty());
    if (c.chosen.isEmpty()) {
      EXPECT_EQ(records(), QStringList());
      EXPECT_EQ(g().strMainte[3], c.previous);
      EXPECT_EQ(vqmtest::stubs().calls, QStringList());
      continue;
    }
    EXPECT_EQ(records(),
              QStringList{"0|" + source + "SYS" + c.chosen + ".lzh||システム更新開始||0"});
    // The updater receives the grid row and the application path as its two arguments.
    EXPECT_EQ(updaterCalls(), (QStringList{QString::number(row), g().strAppPath}));
    EXPECT_EQ(g().strMainte[3], c.chosen);
    EXPECT_EQ(GetSetting(regApp(), "Mainte", "Mainte.LastNo"), c.chosen);
    EXPECT_EQ(g().panel.Label(1).Caption(), c.chosen);
    EXPECT_EQ(vqmtest::stubs().calls, QStringList{"endProgram()"});
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

TEST_F(MainteSysTest, AnArchiveThatCannotBeInstalledFailsAndKeepsTheNumber) {
  struct Case {
    const char* name;
    bool damaged;
    bool withUpdater;
    QString message;
    int err;
  };
  const std::vector<Case> cases = {
      {"damaged", true, true, "解凍に失敗", -1},
      {"no updater", false, false, "VqU0013.EXEがありません", -3},
  };
  addRow(path("x/0013.lzh"), "T130");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g().dbSlot[slotLog].execute("DELETE FROM T000");
    g().intMainteErr = 0;
    const QString archive = systemArchive("0013", c.withUpdater);
    if (c.damaged) {
      QByteArray bytes = this->bytes(archive);
      // XORs one byte near the end of the archive so that unpacking fails.
      bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x5a);
      ASSERT_TRUE(os::writeFileAtomic(archive, bytes).ok());
    }
    // A failed installation ends nothing, logs an error record, sets intMainteErr (-1 for a
    // damaged archive, -3 for a missing updater) and leaves the last number at previous, 0012.
    EXPECT_FALSE(maintesys(0, "0013", "0012", 1, work));
    EXPECT_EQ(records(), QStringList{"0|" + archive + "||システム更新|" + c.message + "|1"});
    EXPECT_EQ(g().intMainteErr, c.err);
    EXPECT_EQ(g().strMainte[3], "0012");
    EXPECT_FALSE(QFileInfo::exists(path("root/Sys/SS0.DAT")));
    EXPECT_EQ(vqmtest::stubs().calls, QStringList());
    // Removed so that the next case does not find this case's archive in the source folder.
    QFile::remove(archive);
  }
}

// A system update numbered 0014 goes in before the differential update 0014, after 0013.
TEST_F(MainteSysTest, ADueSystemUpdateIsInstalledBeforeTheFirstArchiveNumberedAfterIt) {
  // T130 is installed at version 12. Archive 0013 raises it to 13, and archive 0014 would take it
  // to 14.
  install({{sample::keyedTableDef("T130"),
            12,
            {{1, "old", 1, QDateTime(QDate(2024, 4, 1), QTime())}}}});
  const QString a13 =
      makeArchive("0013", {{sample::keyedTableDef("T130"),
                            13,
                            {{2, "new", 2, QDateTime(QDate(2024, 4, 1), QTime())}}}});
  const QString a14 = makeArchive("0014", {{sample::keyedTableDef("T130"), 14}});
  systemArchive("0014");
  addRow(a13, "T130");
  addRow(a14, "T130");
  // The run applies 0013, then meets system update 0014 before archive 0014 and ends there. That
  // leaves T130 at 13 and passes row 2, the row of archive 0014, to the updater.
  runMainte();
  EXPECT_EQ(records(), (QStringList{"0|||ﾕｰｻﾞﾃﾞｰﾀﾘｽﾄ作成||0", "0|" + work + "0013.mdb|T130|開始||0",
                                    "0|" + source + "SYS0014.lzh||システム更新開始||0"}));
  EXPECT_EQ(updaterCalls(), (QStringList{"2", g().strAppPath}));
  EXPECT_EQ(vqmtest::stubs().calls, QStringList{"endProgram()"});
  EXPECT_EQ(descriptionOf("T130"), updatetest::desc(13));
  EXPECT_EQ(g().strMainte[3], "0014");
  EXPECT_TRUE(QFileInfo::exists(path("root/Sys/SS0.DAT")));
}

}  // namespace
