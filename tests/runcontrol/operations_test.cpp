// Whole operations on the sample installation with the built check, backup, restore, test and
// repair, compaction and deletion (only the update driver and the deletion guard answer as
// stand-ins): what each leaves on disk, the boxes it shows and the records it writes.

#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000dellst.h"
#include "runcontrol/m000dlg.h"
#include "safety/escape.h"
#include "safety/m000res.h"
#include "startup/owner.h"
#include "support/db_fixture.h"
#include "support/file_size_limit.h"
#include "support/file_state.h"
#include "support/hot_journal.h"
#include "support/sqlite_alone.h"
#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "settings/store.h"
#include "text/cp932.h"
#include "text/format.h"
#include "ui/commondialog.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include "run_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vqm;
using namespace vqmtest;

namespace {

const QString kNormal = "ﾒﾝﾃﾅﾝｽが終了しました。";
const QString kAbnormal = "ﾒﾝﾃﾅﾝｽは異常終了しました。";
const QString kTimes = "\r\r    開始日時 05-15-2024 10:00:00\r    終了日時 05-15-2024 10:00:00";
const QString kAdvice =
    "\r\n\r\nﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙがある場合ﾘｽﾄｱをお勧めします。\r\n"
    "起動ﾒﾆｭｰの[ﾒﾝﾃﾅﾝｽ]を実行し[その他の処理を実行する]を選択して[ﾘｽﾄｱ]を実行してください。";

class WholeOperation : public RunTest {
 protected:
  // An interactive start on the operation with its panel filled as the user leaves it; the
  // operations 30 to 33 are chosen on the page "その他".
  M000F& start(int operation) {
    holdLock(0);
    M000F& f = window(operation >= 30 ? 3 : operation);
    if (operation >= 30) f.Option(operation).setChecked(true);
    fillPanel(f, operation);
    builtSafety();
    boxes.clear();
    return f;
  }
  static void builtSafety() {
    RunCallees& c = g().callees;
    c.M000Chk = nullptr;
    c.M000BakChk = nullptr;
    c.M000Bak = nullptr;
    c.M000Res = nullptr;
    c.M000Cmp = nullptr;
    c.m000del = nullptr;
  }

  // The files of the operation's grid, as the set-up listed them.
  static QStringList gridFiles(int operation) {
    const ui::Sheet& ss = g().panel.SS(operation);
    QStringList files;
    for (int row = 1; row <= ss.MaxRows(); ++row) {
      if (!ss.GetText(1, row).isEmpty()) files << ss.GetText(1, row);
    }
    return files;
  }
  static QList<QByteArray> bytes(const QStringList& files) {
    QList<QByteArray> out;
    for (const QString& f : files) out << contents(f);
    return out;
  }

  // The letter whose password opens the file, then everything the file holds.
  static QStringList opened(const QString& file) {
    for (const char* l : {"", "A", "B", "C", "D", "E", "L", "S", "N"}) {
      const QString letter = QLatin1String(l);
      try {
        return QStringList{"letter " + letter} +
               dbtest::dumpDatabase(file, letter.isEmpty() ? QString() : testPassword(letter));
      } catch (const db::DbError& e) {
        if (e.number() != db::kErrWrongPassword) return {e.description()};
      }
    }
    return {"no password opens it"};
  }

  // The run's records of one kind other than its settings: "action|message|status".
  QStringList records(int kind) const {
    QStringList out;
    for (const LogRecord& r : logRecords()) {
      if (r.kind == kind && r.status != 2)
        out << r.action + "|" + r.message + "|" + QString::number(r.status);
    }
    return out;
  }
  // A start and an end record for each of n files.
  static QStringList pairs(const QString& start, const QString& end, qsizetype n) {
    QStringList out;
    for (qsizetype i = 0; i < n; ++i) out << start << end;
    return out;
  }
  QString boxTexts() const {
    QStringList texts;
    for (const ui::Box& b : boxes) texts << b.title + ": " + b.text;
    return texts.join("\n");
  }

  QString backupArchive() const { return layout().backDir + "/VqBackup02.lzh"; }

  // The boxes that no screen showed, as the text log keeps them.
  static QString textLog() {
    QString text;
    const QDir dir(g().strLogDir);
    for (const QString& name : dir.entryList({"VQS*.log"}, QDir::Files)) {
      text += text::fromCp932(contents(dir.filePath(name)));
    }
    return text;
  }

  // A deletion for good of the files of one delete list, guarded by the system settings.
  void startGuardedDeletion(const QString& list, const QStringList& files) {
    M000F& f = start(32);
    g().callees.m000chksys = nullptr;
    f.Combo(20).setCurrentIndex(f.Combo(20).findText(list));
    M000DelLst();
    g().panel.Option4(321).setChecked(true);
    ASSERT_EQ(gridFiles(32), files);
  }

  // An archive from elsewhere whose manifest names these paths, each holding the bytes of
  // `from` (the standard file's by default).
  QString craftedArchive(const QStringList& paths, const QString& from = QString()) const {
    const QString source = from.isEmpty() ? layout().stdFile() : from;
    const QString archive = layout().backDir + "/VqBackup09.lzh";
    const QString manifest = layout().dir + "/VqBack.Txt";
    QStringList lines;
    for (qsizetype i = 0; i < paths.size(); ++i) {
      lines << QString("%1  ").arg(i, 4, 10, QChar('0')) + paths[i];
    }
    EXPECT_TRUE(os::writeCp932Lines(manifest, lines));
    lha::ArchiveWriter w(archive, archive + ".part");
    for (qsizetype i = 0; i < paths.size(); ++i) {
      w.add(source, QString("%1").arg(i, 4, 10, QChar('0')));
    }
    w.add(manifest, "VqBack.Txt");
    w.commit();
    return archive;
  }

  // The restore of the archive, each file back into the folder it came from.
  static void restoreFrom(const QString& archive) {
    M000F& f = *mainWindow();
    f.Option(31).setChecked(true);
    f.ImText2(31).setText(g().strAppPath + "/Temp");
    f.Check3(31).setChecked(true);
    ui::Sheet& ss = g().panel.SS(31);
    ss.setMaxRows(2);
    ss.SetText(1, 1, archive);
    ss.SetText(1, 2, QString());
  }

  // An archive from elsewhere that names the files, each holding other bytes.
  QString foreignArchiveOf(const QStringList& files) const {
    const QString foreignBytes = layout().dir + "/foreign.bin";
    EXPECT_TRUE(os::writeFileAtomic(foreignBytes, "foreign bytes").ok());
    return craftedArchive(files, foreignBytes);
  }
  bool renamedOverTheBackup(const QString& archive) const {
    return std::rename(QFile::encodeName(archive).constData(),
                       QFile::encodeName(backupArchive()).constData()) == 0;
  }

  // The user picks a file of a folder of its own for the backup.
  static void addToBackup(M000F& f, const QString& file) {
    ui::Sheet& grid = f.SS(30).sheet();
    grid.setMaxRows(grid.MaxRows() + 1);
    grid.setActiveCell(1, grid.MaxRows());
    f.CommonDialog().setResponder([file](const ui::BrowseRequest&) { return QStringList{file}; });
    m000dlg(-1);  // "ﾌｧｲﾙ選択"
  }

  // A backup made with this tool of the backup page's files and of a file that the user added
  // from a folder of its own outside the installation (the last); its files.
  QStringList backupWithAFileOfTheUsersOwn() {
    const QString mine = layout().dir + "/mine/own.mdb";
    QDir().mkpath(layout().dir + "/mine");
    EXPECT_TRUE(QFile::copy(layout().userFile(), mine));
    addToBackup(start(30), mine);
    const QStringList files = gridFiles(30);
    EXPECT_EQ(files.last(), mine);
    run();
    EXPECT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
    return files;
  }

  // A deletion of the user's base and rental prices by the method of the button.
  void startDeletion(int button) {
    M000F& f = start(32);
    f.Combo(20).setCurrentIndex(1);  // "ﾕｰｻﾞｰ単価ﾃﾞｰﾀ"
    M000DelLst();
    g().panel.Option4(button).setChecked(true);
    ASSERT_EQ(gridFiles(32), QStringList({layout().userBaseFile(), layout().userRentalFile()}));
  }
};

TEST_F(WholeOperation, ABackupThenARestoreGiveEveryFileBackByteForByte) {
  M000F& f = start(30);
  const QStringList files = gridFiles(30);
  ASSERT_GE(files.size(), 4) << files.join("\n").toStdString();
  const QList<QByteArray> before = bytes(files);

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
  EXPECT_EQ(lha::list(backupArchive()).size(), files.size() + 1);

  for (const QString& file : files) {
    QFile changed(file);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("changed since");
  }
  boxes.clear();
  f.Option(31).setChecked(true);
  fillPanel(f, 31);
  ui::Sheet& ss = g().panel.SS(31);
  ss.setMaxRows(2);
  ss.SetText(1, 1, backupArchive());
  run();

  // Each file is overwritten after its question (Yes by default).
  ASSERT_EQ(boxes.size(), files.size() + 1) << boxTexts().toStdString();
  EXPECT_EQ(boxes.front().title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_EQ(boxes.back().text, kNormal + kTimes);
  EXPECT_EQ(bytes(files), before);
  const QStringList restored = records(21);
  EXPECT_EQ(restored.size(), 2 * files.size());
  EXPECT_EQ(restored.front(), "ﾘｽﾄｱ開始||0");
}

// Another program killed in the middle of a commit to a data file after the check before the
// backup, as the backup turns to that file: the archive holds the file as last committed.
TEST_F(WholeOperation, ABackupTakesAFileAKilledWriterLeftTornAsLastCommitted) {
  start(30);
  const QString user = layout().userFile();
  const QString password = testPassword("C");
  const qsizetype index = gridFiles(30).indexOf(user);
  ASSERT_GE(index, 0);
  QString committed;
  g().events.addBeforeYield([&] {
    const Progress* p = progress();
    if (committed.isEmpty() && p != nullptr && p->progressText() == "ﾊﾞｯｸｱｯﾌﾟ中...\r" + user) {
      committed = readBySqliteAlone(user, password);
      leaveHotJournal(user, password);
    }
  });

  run();

  ASSERT_FALSE(committed.isEmpty());
  ASSERT_FALSE(committed.startsWith("!")) << committed.toStdString();
  ASSERT_FALSE(committed.contains("Killed"));
  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
  const QString entry = QString("%1").arg(index, 4, 10, QChar('0'));
  EXPECT_EQ(archivedBySqliteAlone(backupArchive(), entry, password).toStdString(),
            committed.toStdString());
}

// An unattended differential update, as the suite's main program chains it: the check passes
// on the sample, the escape backup holds both data files, the update fails after it changed
// them and the run writes the backup back.
TEST_F(WholeOperation, AFailedUnattendedUpdateGetsItsDataBackFromTheEscapeBackup) {
  settings::Store(layout().locations()).SaveSetting("VQ", "Mainte.Shosai", "Sabun.BackDatb", "1");
  holdLock(0);
  builtSafety();
  const QList<QByteArray> before = dataBytes();
  stubs().act["Mainte(0,0)"] = StandIn{[this] { changeDataFiles(); }, 0, 0, 3};

  const MainResult result = startTool("r0 %1");

  // The window stays for whoever sees the screen; the process ends as the run did.
  EXPECT_FALSE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kAbnormal + kTimes);
  EXPECT_EQ(dataBytes(), before);
  // The local download list, the two data files and the chosen base-price and rental files
  // their update touches.
  EXPECT_EQ(records(0), pairs("ﾊﾞｯｸｱｯﾌﾟ開始||0", "ﾊﾞｯｸｱｯﾌﾟ終了||0", 5));
  EXPECT_EQ(records(21), pairs("ﾘｽﾄｱ開始||0", "ﾘｽﾄｱ終了||0", 5));
  EXPECT_EQ(lockHolder(), "");
}

// A resume refused by the check of the data files, with someone at the screen: the window
// stays for them, and the process ends with exit code 1 once it goes, as without a screen.
TEST_F(WholeOperation, AFailedResumeWithAScreenEndsWithExitCodeOne) {
  QFile standard(layout().stdFile());
  ASSERT_TRUE(standard.open(QIODevice::ReadWrite));
  standard.seek(2 * 4096 + 100);
  standard.write(QByteArray(64, '\x5a'));
  standard.close();

  const MainResult result = startTool("-1 1");

  EXPECT_FALSE(result.endProcess);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, kAbnormal + kTimes);
  // The user leaves the window: its event loop ends with 0, the run's code stands.
  QTimer::singleShot(0, [] { unloadM000F(); });
  EXPECT_EQ(exitCodeOnceTheWindowGoes(result), 1);
}

// The escape backup goes back only as the run wrote it: another archive renamed into its place
// after the run has checked it, just before the restore, writes none of its bytes, and the
// run says that the restore failed.
TEST_F(WholeOperation, AnEscapeBackupReplacedAfterItsCheckIsNotWrittenBack) {
  settings::Store(layout().locations()).SaveSetting("VQ", "Mainte.Shosai", "Sabun.BackDatb", "1");
  holdLock(0);
  builtSafety();
  stubs().act["Mainte(0,0)"] = StandIn{[this] { changeDataFiles(); }, 0, 0, 3};
  const QString foreignBytes = layout().dir + "/foreign.bin";
  ASSERT_TRUE(os::writeFileAtomic(foreignBytes, "foreign bytes").ok());
  QString escape;
  g().callees.M000Res = [&](const QString& list) {
    escape = escapePaths(list).value(0);
    const QString foreign = craftedArchive(escapePaths(escapedFiles()), foreignBytes);
    EXPECT_EQ(
        std::rename(QFile::encodeName(foreign).constData(), QFile::encodeName(escape).constData()),
        0);
    M000Res(list);
  };

  startTool("r0 %1");

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_TRUE(boxes[0].text.startsWith(kAbnormal + "\rﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ[" + escape +
                                       "]からのﾘｽﾄｱに失敗しました。"))
      << boxTexts().toStdString();
  for (const QString& file : escapePaths(escapedFiles())) {
    EXPECT_NE(contents(file), "foreign bytes") << file.toStdString();
  }
  EXPECT_TRUE(contents(layout().userFile()).endsWith("half an update"));
}

TEST_F(WholeOperation, CompactionKeepsEveryRowIndexPropertyAndPassword) {
  start(33);
  const QStringList files = gridFiles(33);
  ASSERT_GE(files.size(), 8) << files.join("\n").toStdString();
  std::vector<QStringList> before;
  for (const QString& file : files) before.push_back(opened(file));

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(files[static_cast<qsizetype>(i)].toStdString());
    EXPECT_EQ(opened(files[static_cast<qsizetype>(i)]), before[i]);
  }
  EXPECT_EQ(records(33), pairs("最適化開始||0", "最適化終了||0", files.size()));
  EXPECT_TRUE(QDir(layout().appPath + "/Temp").entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(
      QDir(layout().dataDir).entryList({"*.VqmNew-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The test before a backup finds a file whose page a failing disk overwrote.
class DamagedFile : public WholeOperation {
 protected:
  void SetUp() override {
    WholeOperation::SetUp();
    user = layout().userFile();
    quarantine = layout().backDir + "/VQBrake.lzh";
    start(30);
    ASSERT_TRUE(gridFiles(30).contains(user));
    // An index built last has the last page of the file: its loss costs no row.
    {
      db::Workspace ws;
      db::Database d = ws.openDatabase(user, false, false, testPassword("C"));
      d.execute("CREATE INDEX T214_Late ON T214 (A010, L000)");
      d.close();
    }
    whole = opened(user);
    dbtest::damagePage(user, -1);
    damaged = contents(user);
  }

  QString user;
  QString quarantine;
  QStringList whole;
  QByteArray damaged;
};

TEST_F(DamagedFile, IsQuarantinedSalvagedWholeAndBackedUp) {
  answers = {ui::vbOK, ui::vbYes, ui::vbYes};

  run();

  ASSERT_EQ(boxes.size(), 4u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].title, "ﾌｧｲﾙｴﾗｰ");
  EXPECT_TRUE(boxes[0].text.startsWith("ﾌｧｲﾙ[" + user + "]のｵｰﾌﾟﾝに失敗しました。\r\n    "));
  EXPECT_EQ(boxes[1].text, "修復を実行しますか？");
  EXPECT_EQ(boxes[2].text, "破損ﾌｧｲﾙを待避しますか？\r\n\r\n破損ﾌｧｲﾙは[" + quarantine +
                               "]へ圧縮して保存されます。");
  EXPECT_EQ(boxes[3].text, kNormal + kTimes) << boxTexts().toStdString();
  EXPECT_EQ(opened(user), whole);

  QTemporaryDir out;
  lha::extract(quarantine, out.path());
  EXPECT_EQ(contents(out.filePath("vqﾕｰｻﾞｰ.mdb")), damaged);
  // The backup holds the repaired file.
  QTemporaryDir backup;
  lha::extract(backupArchive(), backup.path());
  bool found = false;
  for (const QString& entry : QDir(backup.path()).entryList(QDir::Files)) {
    found = found || contents(backup.filePath(entry)) == contents(user);
  }
  EXPECT_TRUE(found);
}

TEST_F(DamagedFile, NotRepairedIsReportedAndNothingIsBackedUp) {
  answers = {ui::vbOK, ui::vbNo};

  run();

  ASSERT_EQ(boxes.size(), 4u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[2].text, user + "\r\n\r\nこれらのﾌｧｲﾙは破損している可能性があります。" + kAdvice);
  EXPECT_EQ(boxes[2].style, ui::vbExclamation);
  EXPECT_EQ(boxes[3].text, "ﾊﾞｯｸｱｯﾌﾟを中止します。");
  EXPECT_EQ(contents(user), damaged);
  EXPECT_FALSE(QFile::exists(backupArchive()));
  EXPECT_FALSE(QFile::exists(quarantine));
}

// Bad input: an archive from elsewhere, a full disk, a file of another password. Each says
// why, writes nothing that is not the operation's own, and ends the run abnormally.

// An archive can come from anywhere: before a restore writes outside the installation's own
// folders it asks once, naming where, and writes nothing there by default.
TEST_F(WholeOperation, ARestoreAsksOnceBeforeWritingOutsideTheInstallationAndByDefaultDoesNot) {
  start(31);
  const QString evil = layout().dir + "/outside/evil/x.sh";
  const QString old = layout().dir + "/outside/old.txt";
  QDir().mkpath(layout().dir + "/outside");
  ASSERT_TRUE(os::writeFileAtomic(old, "kept").ok());
  const QByteArray data = contents(layout().stdFile());
  const QString archive = craftedArchive({layout().stdFile(), evil, old});
  ASSERT_TRUE(os::writeFileAtomic(layout().stdFile(), "changed since").ok());
  restoreFrom(archive);

  run();

  ASSERT_EQ(boxes.size(), 3u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].title, "ﾘｽﾄｱ先の確認");
  EXPECT_EQ(boxes[0].style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
  EXPECT_EQ(boxes[0].text, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive +
                               "]\r\rﾊﾞｯｸｱｯﾌﾟ情報の次のﾌｧｲﾙはｼｽﾃﾑのﾌｫﾙﾀﾞの外を指しています。\r\r"
                               "      " +
                               evil + "\r      " + old + "\r\rこれらのﾌｧｲﾙもﾘｽﾄｱしますか？");
  EXPECT_EQ(boxes[1].title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_FALSE(QFileInfo::exists(layout().dir + "/outside/evil"));
  EXPECT_EQ(contents(old), "kept");
  EXPECT_EQ(contents(layout().stdFile()), data);
  const QString cancelled = "ﾘｽﾄｱ失敗|ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + archive +
                            "] 内のﾌｧｲﾙ [%1] のﾘｽﾄｱは"
                            "ﾕｰｻﾞｰによってｷｬﾝｾﾙされました。|1";
  EXPECT_EQ(records(21),
            QStringList({"ﾘｽﾄｱ開始||0", "ﾘｽﾄｱ終了||0", cancelled.arg(evil), cancelled.arg(old)}));
}

// With nobody to answer (a chained step, or no screen for a box) the check before the run
// refuses an archive that names places outside the installation which it does not trust,
// naming it, before anything is written. The user's own backup, as written, still comes back
// whole to every folder it came from, without that question.
TEST_F(WholeOperation, WithNobodyToAnswerTheCheckRefusesAForeignArchiveAndTheOwnGoesBackWhole) {
  const QStringList files = backupWithAFileOfTheUsersOwn();
  const QList<QByteArray> before = bytes(files);
  const QString evil = layout().dir + "/outside/evil/x.sh";
  const QString old = layout().dir + "/outside/old.txt";
  QDir().mkpath(layout().dir + "/outside");
  ASSERT_TRUE(os::writeFileAtomic(old, "kept").ok());
  const QString foreign = craftedArchive({layout().stdFile(), evil, old});

  for (const bool chained : {true, false}) {
    SCOPED_TRACE(chained ? "a chained step" : "no screen");
    qsizetype earlier = 0;  // the restore records of earlier runs
    const auto restore = [&](const QString& archive) {
      restartProgram();
      start(31);
      restoreFrom(archive);
      for (const QString& file : files + QStringList{layout().stdFile()}) {
        ASSERT_TRUE(os::writeFileAtomic(file, "changed since").ok());
      }
      if (chained) {
        mainWindow()->Lab12 = 2;
      } else {
        g().boxes.setResponder(nullptr);
      }
      earlier = records(21).size();
      run();
    };
    // What the boxes said, shown or not.
    const auto told = [&] { return chained ? boxTexts() : textLog(); };

    restore(foreign);
    EXPECT_TRUE(told().contains("  指定されたﾌｧｲﾙ:[" + foreign +
                                "] のﾊﾞｯｸｱｯﾌﾟ情報はｼｽﾃﾑのﾌｫﾙﾀﾞの外 [" + evil +
                                "] ほか 1 ﾌｧｲﾙ を指しています。確認の画面を出せないため、"
                                "ﾘｽﾄｱしません。\r\r再度設定してください。"))
        << told().toStdString();
    EXPECT_EQ(contents(layout().stdFile()), "changed since");
    EXPECT_FALSE(QFileInfo::exists(layout().dir + "/outside/evil"));
    EXPECT_EQ(contents(old), "kept");
    EXPECT_EQ(records(21).size(), earlier);

    restore(backupArchive());
    EXPECT_FALSE(told().contains("ﾘｽﾄｱ先の確認")) << told().toStdString();
    const QStringList restored = records(21).mid(earlier);
    EXPECT_EQ(restored, pairs("ﾘｽﾄｱ開始||0", "ﾘｽﾄｱ終了||0", files.size()))
        << restored.join("\n").toStdString();
    EXPECT_TRUE(bytes(files) == before);
  }
}

// A link inside the installation that leads out of it carries no restored file out: each file
// is judged and written where it really goes, the link's name in any case, a link at the root
// or at the file itself. A link that stays inside is followed without a question.
TEST_F(WholeOperation, ALinkOutOfTheInstallationCarriesNoRestoredFileOut) {
  start(31);
  const QString outside = layout().dir + "/outside";
  QDir().mkpath(outside);
  ASSERT_TRUE(os::writeFileAtomic(outside + "/old.txt", "kept").ok());
  ASSERT_TRUE(os::writeFileAtomic(outside + "/old2.txt", "kept too").ok());
  const QString data = layout().dataDir;
  ASSERT_TRUE(QFile::link(outside, data + "/lnk"));
  ASSERT_TRUE(QFile::link(outside, layout().root + "/lnkroot"));
  ASSERT_TRUE(QFile::link(outside + "/old2.txt", data + "/file.txt"));
  ASSERT_TRUE(QFile::link(layout().menteDir, data + "/inside"));
  const QString archive =
      craftedArchive({data + "/lnk/x.txt", data + "/LNK/y.txt", layout().root + "/lnkroot/z.txt",
                      data + "/lnk/old.txt", data + "/file.txt", data + "/inside/w.txt"});
  restoreFrom(archive);

  run();

  ASSERT_EQ(boxes.size(), 2u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].title, "ﾘｽﾄｱ先の確認");
  for (const char* name : {"x.txt", "y.txt", "z.txt", "old.txt", "old2.txt"}) {
    EXPECT_TRUE(boxes[0].text.contains("      " + outside + "/" + name + "\r")) << name;
  }
  EXPECT_FALSE(boxes[0].text.contains("w.txt"));
  EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList({"old.txt", "old2.txt"}));
  EXPECT_EQ(contents(outside + "/old.txt"), "kept");
  EXPECT_EQ(contents(outside + "/old2.txt"), "kept too");
  EXPECT_TRUE(QFileInfo(data + "/file.txt").isSymLink());
  EXPECT_EQ(contents(layout().menteDir + "/w.txt"), contents(layout().stdFile()));
  const QStringList restored = records(21);
  ASSERT_EQ(restored.size(), 7) << restored.join("\n").toStdString();
  EXPECT_EQ(restored.filter("ｷｬﾝｾﾙ").size(), 5);
  EXPECT_EQ(restored.mid(5), QStringList({"ﾘｽﾄｱ開始||0", "ﾘｽﾄｱ終了||0"}));
}

// A backup made with this tool comes back whole, to every folder it came from: the data file
// "入札履歴" kept outside the installation and a file the user added from a folder of its own.
TEST_F(WholeOperation, TheUsersOwnBackupComesBackWholeToEveryFolderItCameFrom) {
  const QString bids = layout().dir + "/bids/入札履歴.mdb";
  const QString mine = layout().dir + "/mine/own.mdb";
  QDir().mkpath(layout().dir + "/bids");
  QDir().mkpath(layout().dir + "/mine");
  ASSERT_TRUE(QFile::copy(layout().bidHistoryFile(), bids));
  ASSERT_TRUE(QFile::copy(layout().userFile(), mine));
  settings::Store(layout().locations()).SaveSetting("VQ", "INI", "入札履歴", bids);
  addToBackup(start(30), mine);
  const QStringList files = gridFiles(30);
  ASSERT_TRUE(files.contains(bids) && files.contains(mine)) << files.join("\n").toStdString();
  const QList<QByteArray> before = bytes(files);
  run();
  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  for (const QString& file : files) ASSERT_TRUE(os::writeFileAtomic(file, "changed since").ok());

  boxes.clear();
  restoreFrom(backupArchive());
  run();

  // Only the questions before each overwrite.
  ASSERT_EQ(boxes.size(), files.size() + 1) << boxTexts().toStdString();
  for (qsizetype i = 0; i < files.size(); ++i) EXPECT_EQ(boxes[i].title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_EQ(boxes.back().text, kNormal + kTimes);
  EXPECT_EQ(bytes(files), before);
}

// The restore writes what it checked. Another archive renamed over the user's own backup once
// the restore has taken it for that backup (here while the first question is open) writes
// none of its bytes: not into the file outside the installation that the backup's record
// trusts, nor inside it.
TEST_F(WholeOperation, AnArchiveRenamedOverTheBackupAfterItsCheckWritesNothing) {
  const QStringList files = backupWithAFileOfTheUsersOwn();
  const QList<QByteArray> before = bytes(files);
  for (const QString& file : files) ASSERT_TRUE(os::writeFileAtomic(file, "changed since").ok());
  const QString foreign = foreignArchiveOf(files);

  boxes.clear();
  restoreFrom(backupArchive());
  const QByteArray foreignArchive = contents(foreign);
  g().boxes.setResponder([&](const ui::Box& box) {
    if (boxes.empty()) {
      EXPECT_TRUE(renamedOverTheBackup(foreign));
    }
    boxes.push_back(box);
    return ui::defaultAnswer(box.style);
  });
  run();

  ASSERT_EQ(contents(backupArchive()), foreignArchive);
  for (qsizetype i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(contents(files[i]) == before[i]) << files[i].toStdString();
  }
  // Every question shows the file that is then written, not the one renamed in since.
  ASSERT_EQ(boxes.size(), static_cast<size_t>(files.size()) + 1) << boxTexts().toStdString();
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString size = text::format(before[i].size() / 1024.0, "#,###,##0.0");
    EXPECT_TRUE(boxes[i].text.contains("上書きしますか？\r      ｻｲｽﾞ : " + size + "KB"))
        << boxes[i].text.toStdString();
  }
  EXPECT_EQ(boxes.back().text, kNormal + kTimes) << boxTexts().toStdString();
}

// The same rename when nothing is asked: the user's own backup goes back unasked to files that
// are gone, and the archive is renamed over it as the restore turns to its first file, after
// its check. Every file comes back from the backup the check judged.
TEST_F(WholeOperation, AnArchiveRenamedOverAnOwnBackupThatGoesBackUnaskedWritesNothing) {
  const QStringList files = backupWithAFileOfTheUsersOwn();
  const QList<QByteArray> before = bytes(files);
  for (const QString& file : files) ASSERT_TRUE(QFile::remove(file));
  const QString foreign = foreignArchiveOf(files);

  boxes.clear();
  restoreFrom(backupArchive());
  bool renamed = false;
  g().events.addBeforeYield([&] {
    const Progress* p = progress();
    if (!renamed && p != nullptr && p->progressText().startsWith("ﾘｽﾄｱ中...\r")) {
      renamed = renamedOverTheBackup(foreign);
    }
  });
  run();

  ASSERT_TRUE(renamed);
  for (qsizetype i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(contents(files[i]) == before[i]) << files[i].toStdString();
  }
  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
}

// The backup blames the disk, not the healthy file it was packing, and the run ends with its
// end message, as a compaction on a full disk does.
TEST_F(WholeOperation, ABackupOnAFullDiskNamesTheDiskAndEndsAbnormally) {
  start(30);
  const QStringList files = gridFiles(30);
  qint64 largest = 0;
  qint64 total = 0;
  for (const QString& file : files) {
    largest = std::max(largest, QFileInfo(file).size());
    total += QFileInfo(file).size();
  }
  // The run's other writes (the log, the settings) stay below the limit; the archive does not.
  for (const QString& file : {layout().logDb(), layout().sysDb()}) {
    largest = std::max(largest, QFileInfo(file).size());
  }
  const qint64 limit = largest + (qint64{64} << 10);
  ASSERT_GT(total, limit + (qint64{64} << 10));
  {
    const FileSizeLimit full(static_cast<rlim_t>(limit));
    run();
  }

  const QString line = "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [" + backupArchive() +
                       "] に書き込めません。ディスクの空き容量が不足しています。\r";
  ASSERT_EQ(boxes.size(), 2u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, line);
  EXPECT_EQ(boxes[1].text, kAbnormal + kTimes);
  const QStringList backup = records(30);
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_EQ(backup.back(), "ﾊﾞｯｸｱｯﾌﾟ|" + line + "|1");
  EXPECT_FALSE(QFileInfo::exists(backupArchive()));
  EXPECT_FALSE(QFileInfo::exists(backupArchive() + ".part"));
  EXPECT_EQ(lockHolder(), "");
}

TEST_F(WholeOperation, ACompactionThatNoPasswordOpensGivesTheEnginesReason) {
  start(33);
  const QString stranger = layout().dataDir + "/他社.mdb";
  createDatabase(stranger, "unknown", {});
  const QByteArray before = contents(stranger);
  ui::Sheet& ss = g().panel.SS(33);
  ss.setMaxRows(2);
  ss.SetText(1, 1, stranger);

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kAbnormal + kTimes);
  EXPECT_EQ(records(33),
            QStringList({"最適化開始||0",
                         "|ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + stranger +
                             "] のｵｰﾌﾟﾝに失敗しました。 [パスワードが正しくありません。]|1"}));
  EXPECT_EQ(contents(stranger), before);
}

TEST_F(WholeOperation, ADeletionToTheTrashCanBeUndoneFromTheTrashFolder) {
  ASSERT_NO_FATAL_FAILURE(startDeletion(320));
  const QStringList files = gridFiles(32);
  const QByteArray before = contents(files[0]);

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
  for (const QString& file : files) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(records(22), QStringList({"ゴミ箱へ移動 開始||0", "ゴミ箱へ移動 終了||0",
                                      "ゴミ箱へ移動 開始||0", "ゴミ箱へ移動 終了||0"}));

  // What a file manager's "restore" does: the info file names where the file was.
  const QString name = QFileInfo(files[0]).fileName();
  const QString trash = layout().dataHome + "/Trash";
  QSettings info(trash + "/info/" + name + ".trashinfo", QSettings::IniFormat);
  const QString origin =
      QUrl::fromPercentEncoding(info.value("Trash Info/Path").toString().toUtf8());
  EXPECT_EQ(origin, files[0]);
  ASSERT_TRUE(QFile::rename(trash + "/files/" + name, origin));
  EXPECT_EQ(contents(files[0]), before);
}

// The administrator's deletion to the trash on a user's installation, in a process that took
// the user's identity as the program takes it at its start: the user's links at the trash's
// folders lead to folders of the administrator's, which stay as they were, and the files stay
// in their places.
TEST_F(WholeOperation, TheAdministratorsDeletionToTheTrashGoesNowhereTheOwnerCouldNotGo) {
  if (!runsAsRoot()) GTEST_SKIP() << "needs another user";
  const QString roots = path("roots");
  const QString trash = layout().dataHome + "/Trash";
  ASSERT_TRUE(QDir().mkpath(trash));
  for (const QString sub : {"files", "info"}) {
    ASSERT_TRUE(QDir().mkpath(roots + "/" + sub));
    ASSERT_EQ(::symlink(QFile::encodeName(roots + "/" + sub).constData(),
                        QFile::encodeName(trash + "/" + sub).constData()),
              0);
  }
  QFile kept(roots + "/files/kept");
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("the administrator's own");
  kept.close();
  ASSERT_EQ(::chmod(QFile::encodeName(kept.fileName()).constData(), 0600), 0);
  giveTreeToUnprivilegedUser(appPath(), layout().dir);
  const auto before = treeState(roots);

  const auto becomeOwner = [this] {
    return takeInstallationOwner(layout().appPath, "3 " + layout().menteDir).isEmpty();
  };
  inForkedChild(becomeOwner, [this] {
    // The run took the owner's login, whose home here is no folder: the owner's trash is the
    // installation's, as the owner's own run finds it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(layout().dataHome));
    ASSERT_NO_FATAL_FAILURE(startDeletion(320));
    const QStringList files = gridFiles(32);
    run();
    for (const QString& file : files) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
  });
  EXPECT_EQ(changedBetween(before, treeState(roots)), QStringList{});
}

// A work folder that holds the installation's data is refused, even when the run compacts
// no file of it: the folder is never emptied.
TEST_F(WholeOperation, AWorkFolderHoldingRegisteredDataIsRefusedAndKeepsItsFiles) {
  start(33);
  ui::Sheet& ss = g().panel.SS(33);
  ss.setMaxRows(2);
  ss.SetText(1, 1, layout().linkDb());
  ss.SetText(1, 2, QString());
  g().panel.ImText2(33).setText(layout().dataDir);
  g().blnDownDb = false;  // started on a folder without the maker's list: work folders are emptied
  const QStringList data = QDir(layout().dataDir).entryList(QDir::Files);
  ASSERT_TRUE(data.contains("vq標準.mdb"));
  const QList<QByteArray> before = dataBytes();

  run();

  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text,
            "[作業ﾌｫﾙﾀﾞ] ﾃﾞｰﾀﾌｧｲﾙ、ｼｽﾃﾑﾌｧｲﾙまたはﾛｸﾞﾌｧｲﾙのあるﾌｫﾙﾀﾞは指定できません。\r\r"
            "再度設定してください。")
      << boxTexts().toStdString();
  EXPECT_EQ(QDir(layout().dataDir).entryList(QDir::Files), data);
  EXPECT_EQ(dataBytes(), before);
  EXPECT_TRUE(records(33).isEmpty());
}

// The compaction puts nothing into its work folder, so it takes nothing out of it.
TEST_F(WholeOperation, CompactionLeavesTheFilesOfItsWorkFolderAlone) {
  start(33);
  const QString work = layout().dir + "/work";
  ASSERT_TRUE(QDir().mkpath(work));
  QFile memo(work + "/memo.txt");
  ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
  memo.write("the user's");
  memo.close();
  g().panel.ImText2(33).setText(work);
  g().ProKubu = 0;        // an edition whose runs empty their work folder,
  g().blnDownDb = false;  // started on a folder without the maker's list

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
  EXPECT_EQ(contents(work + "/memo.txt"), "the user's");
}

// The work folder is the user's choice and may hold the user's own files: a run takes from it
// only what the tool put there, with the maker's download list as without. The update leaves
// the files it unpacked until the next run.
TEST_F(WholeOperation, ARunTakesFromItsWorkFolderOnlyWhatTheToolPutThere) {
  const QString work = layout().dir + "/work";
  ASSERT_TRUE(QDir().mkpath(work));
  for (const char* name : {"memo.txt", "見積.mdb"}) {
    ASSERT_TRUE(os::writeFileAtomic(work + "/" + name, "the user's").ok());
  }
  const QStringList unpacked = {"0013.mdb", "0014.mdb", "Mainte.txt", "memo.txt", "見積.mdb"};
  struct Case {
    int operation;
    bool downloadList;  // as the sample has it, or started on a folder without it
    QStringList left;
  };
  for (const Case& c : {Case{0, false, unpacked}, Case{4, false, {"memo.txt", "見積.mdb"}},
                        Case{0, false, unpacked}, Case{4, true, {"memo.txt", "見積.mdb"}}}) {
    SCOPED_TRACE(c.operation);
    SCOPED_TRACE(c.downloadList);
    restartProgram();
    start(c.operation);
    g().callees = RunCallees{};
    g().panel.ImText2(c.operation).setText(work);
    ASSERT_TRUE(g().blnDownDb);
    g().blnDownDb = c.downloadList;

    run();

    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, kNormal + kTimes) << boxTexts().toStdString();
    EXPECT_EQ(QDir(work).entryList(QDir::Files, QDir::Name), c.left);
    EXPECT_EQ(contents(work + "/memo.txt"), "the user's");
  }
}

// The update's files are the tool's only where it wrote them: a work folder that became a
// link to another folder keeps that folder's files of the same names.
TEST_F(WholeOperation, AWorkFolderReplacedByALinkKeepsTheFilesItLeadsTo) {
  const QString work = layout().dir + "/work";
  ASSERT_TRUE(QDir().mkpath(work));
  start(0);
  g().callees = RunCallees{};
  g().panel.ImText2(0).setText(work);
  g().blnDownDb = false;
  run();
  ASSERT_TRUE(QFileInfo::exists(work + "/0013.mdb")) << boxTexts().toStdString();

  const QString elsewhere = layout().dir + "/elsewhere";
  ASSERT_TRUE(QDir().rename(work, layout().dir + "/work.old"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(os::writeFileAtomic(elsewhere + "/0013.mdb", "the user's").ok());
  ASSERT_TRUE(QFile::link(elsewhere, work));
  restartProgram();
  start(4);
  g().callees = RunCallees{};
  g().panel.ImText2(4).setText(work);
  g().blnDownDb = false;
  run();

  EXPECT_EQ(boxes.back().text, kNormal + kTimes) << boxTexts().toStdString();
  EXPECT_EQ(contents(elsewhere + "/0013.mdb"), "the user's");
}

// The built program, chained, killed as soon as the update file it unpacked into the work
// folder was noted: the next run takes that file away all the same.
TEST_F(WholeOperation, WhatAKilledRunUnpackedIsTakenAwayByTheNextRun) {
  const QString work = layout().dir + "/work";
  ASSERT_TRUE(QDir().mkpath(work));
  ASSERT_TRUE(os::writeFileAtomic(work + "/memo.txt", "the user's").ok());
  settings::Store(layout().locations()).SaveSetting("VQ", "Mainte.Shosai", "Sabun.TempDir", work);
  ASSERT_TRUE(QFile::copy(QStringLiteral(VQM_PROGRAM), layout().appPath + "/vqm"));
  const QString list = layout().appPath + "/VqmWork.txt";
  {
    QProcess p;
    startChainedStep(p, layout(), 0);
    ASSERT_TRUE(p.waitForStarted(10000));
    killWhen(p, [&] { return contents(list).contains("/0013.mdb\n"); });
  }
  ASSERT_TRUE(QFileInfo::exists(work + "/0013.mdb"));

  start(4);
  g().callees = RunCallees{};
  g().panel.ImText2(4).setText(work);
  run();

  EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"memo.txt"}))
      << boxTexts().toStdString();
}

// The settings' guard before a deletion, on the sample's chosen data sets: a year's file that
// the other base-price sets outlive goes without a question.
TEST_F(WholeOperation, TheGuardAsksNothingWhenEveryKindKeepsADataSet) {
  ASSERT_NO_FATAL_FAILURE(startGuardedDeletion("2023年度単価ﾃﾞｰﾀ", {layout().baseFile(2023)}));

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kNormal + kTimes);
  EXPECT_FALSE(QFile::exists(layout().baseFile(2023)));
}

// An installation without a data set of one kind: deleting a file of another kind asks all
// the same, naming that kind, and the default answer No keeps the file.
TEST_F(WholeOperation, TheGuardNamesAKindThatHasNoDataSetAtAll) {
  {
    db::Workspace ws;
    ws.openDatabase(layout().sysDb(), false, false, testPassword("S"))
        .execute("DELETE FROM S000 WHERE A000 LIKE 'X220%'");
    ws.close();
  }
  ASSERT_NO_FATAL_FAILURE(startGuardedDeletion("2023年度単価ﾃﾞｰﾀ", {layout().baseFile(2023)}));

  run();

  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "ｼｽﾃﾑ設定で設定された\r  ﾕｰｻﾞｰ損料単価は全て削除されます。\r\r実行しますか？");
  EXPECT_TRUE(QFile::exists(layout().baseFile(2023)));
}

// The user's only base-price and rental-price sets: both kinds are named, and the default
// answer No keeps the files.
TEST_F(WholeOperation, TheGuardNamesAKindThatTheDeletionLeavesWithNoDataSet) {
  const QStringList files = {layout().userBaseFile(), layout().userRentalFile()};
  ASSERT_NO_FATAL_FAILURE(startGuardedDeletion("ﾕｰｻﾞｰ単価ﾃﾞｰﾀ", files));

  run();

  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "ｼｽﾃﾑ設定で設定された\r  ﾕｰｻﾞｰ基礎単価は全て削除されます。\r"
            "  ﾕｰｻﾞｰ損料単価は全て削除されます。\r\r実行しますか？");
  for (const QString& file : files) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// A file that cannot be deleted for good (another program took it meanwhile): its end record
// and the run's end say that it failed.
TEST_F(WholeOperation, AFailedDeletionForGoodEndsTheRunAbnormally) {
  ASSERT_NO_FATAL_FAILURE(startDeletion(321));
  const QStringList files = gridFiles(32);
  g().callees.m000chksys = [&](int& result, int, const QString&) {
    result = 0;
    ASSERT_TRUE(QFile::remove(files[0]));
  };

  run();

  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  EXPECT_EQ(boxes[0].text, kAbnormal + kTimes);
  // The next file goes all the same.
  EXPECT_EQ(records(22),
            QStringList({"完全に削除 開始||0", "|ﾌｧｲﾙ [" + files[0] + "] の削除に失敗しました。|1",
                         "完全に削除 終了||1", "完全に削除 開始||0", "完全に削除 終了||0"}));
  EXPECT_FALSE(QFile::exists(files[1]));
}

// A backup made under a name that does not end in a generation number ("Data 2024a") is offered
// at the next start as a backup of two digits is: the start logs once that it cannot count the
// name on, keeps it, and fills the rest of the page, so that the restore runs as the page offers
// it.
TEST_F(WholeOperation, ABackupUnderANameWithoutGenerationIsRestoredFromTheNextStart) {
  M000F& f = start(30);
  f.ImText1(30).setText("Data 2024a");
  const QStringList files = gridFiles(30);
  const QList<QByteArray> before = bytes(files);
  run();
  ASSERT_EQ(boxes.size(), 1u) << boxTexts().toStdString();
  ASSERT_EQ(boxes[0].text, kNormal + kTimes);
  const QString archive = layout().backDir + "/Data 2024a.lzh";
  ASSERT_TRUE(QFileInfo::exists(archive));
  for (const QString& file : files) ASSERT_TRUE(os::writeFileAtomic(file, "changed since").ok());

  restartProgram();
  holdLock(0);
  M000F& again = window(3);
  builtSafety();
  boxes.clear();
  EXPECT_EQ(again.ImText0(30).text(), layout().backDir);
  EXPECT_EQ(again.ImText1(30).text(), QString("Data 2024a"));
  EXPECT_EQ(again.ImText2(31).text(), g().strMainte[6]);
  EXPECT_FALSE(again.ImText2(31).text().isEmpty());
  EXPECT_TRUE(again.Check3(31).isChecked());
  std::vector<LogRecord> failures;
  for (const LogRecord& r : logRecords()) {
    if (r.run == g().Lab8 && r.action == "ｴﾗｰ発生") failures.push_back(r);
  }
  EXPECT_EQ(failures, std::vector<LogRecord>(
                          {{g().Lab8, 0, "ｴﾗｰ発生", "ｺｰﾄﾞ=13 内容=型が一致しません。", 1}}));

  again.Option(31).setChecked(true);
  ASSERT_EQ(gridFiles(31), QStringList({archive}));
  run();

  ASSERT_EQ(boxes.size(), files.size() + 1) << boxTexts().toStdString();
  EXPECT_EQ(boxes.back().text, kNormal + kTimes);
  EXPECT_TRUE(bytes(files) == before);
}

// The maintenance log that can take no more records (its table gone from under the run) costs
// a deletion only its records: the files the user chose still go, and the run ends abnormally.
TEST_F(WholeOperation, ADeletionWhoseLogFailsStillDeletesTheChosenFiles) {
  ASSERT_NO_FATAL_FAILURE(startDeletion(320));
  const QStringList files = gridFiles(32);
  g().callees.m000chksys = [](int& result, int, const QString&) {
    result = 0;
    g().rsSlot[slotLog].close();
  };

  run();

  for (const QString& file : files) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, kAbnormal + kTimes) << boxTexts().toStdString();
}

}  // namespace
