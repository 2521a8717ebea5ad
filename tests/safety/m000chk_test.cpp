// The run-settings check: what it refuses, with which lines, and the lists it hands the run.

#include "safety/m000chk.h"

#include "common/pathutil.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"
#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"
#include "support/vqm_test.h"

#include "lha/lha.h"
#include "text/cp932.h"
#include "ui/sheet.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

using vqm::g;
using vqmtest::VqmTest;

const QString kAgain = "\r再度設定してください。";

class CheckTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    g().panel.Lab12 = 1;
  }
  void TearDown() override {
    vqm::dballclose();
    VqmTest::TearDown();
  }

  // VQSYS.MDB open in slot 1, as the run has it.
  QString openSysDb() {
    vqmtest::writePasswords(appPath());
    const QString sys = path("VQSYS.MDB");
    vqmtest::createSysDb(sys, vqmtest::testPassword("S"));
    g().strSysDbPath[0] = sys;
    QString m;
    EXPECT_EQ(vqm::s000opn(m), 0) << m.toStdString();
    return sys;
  }
  // An archive at name holding the file.
  QString archiveOf(const QString& name, const QString& file) {
    QDir().mkpath(QFileInfo(path(name)).path());
    lha::addFile(path(name), file);
    return path(name);
  }

  // Makes the file (and its folders) with a few bytes; returns its path.
  QString file(const QString& name) {
    const QString p = path(name);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    return p;
  }
  QString folder(const QString& name) {
    QDir().mkpath(path(name));
    return path(name);
  }
  static void readOnly(const QString& p) {
    QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner);
  }

  // The operation, its folders and its grid (column headings "C1", "C2", ...).
  ui::Sheet& operation(int ind, const QString& backup, const QString& name, const QString& work) {
    g().panel.Lab0 = ind;
    // Only the fields the window has for the operation.
    if (!backup.isEmpty() || ind < 30) g().panel.ImText0(ind).setText(backup);
    if (!name.isEmpty() || ind < 30) g().panel.ImText1(ind).setText(name);
    if (!work.isEmpty() || ind == 0) g().panel.ImText2(ind).setText(work);
    ui::Sheet& ss = g().panel.hasSS(ind) ? g().panel.SS(ind) : g().panel.loadSS(ind);
    ss.setMaxCols(7);
    for (int c = 1; c <= 7; ++c) ss.SetText(c, 0, "C" + QString::number(c));
    return ss;
  }
  void rows(ui::Sheet& ss, const std::vector<QStringList>& cells) {
    ss.setMaxRows(static_cast<int>(cells.size()));
    for (int r = 0; r < static_cast<int>(cells.size()); ++r) {
      for (int c = 0; c < cells[r].size(); ++c) ss.SetText(c + 1, r + 1, cells[r][c]);
    }
  }

  void run() {
    targets = backups = compactions = msg = QString();
    err = 99;
    beepsBefore = beeps();
    vqm::M000Chk(targets, backups, compactions, err, 0, msg);
  }
  // The one refusal box holds exactly these lines.
  void expectRefused(const QStringList& lines) {
    EXPECT_EQ(err, -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(),
              (lines.join("\r") + (lines.isEmpty() ? "" : "\r") + kAgain).toStdString());
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(boxes[0].style, ui::vbCritical | ui::vbOKOnly);
    EXPECT_EQ(beeps(), beepsBefore + 1);
  }
  void expectPassed() {
    EXPECT_EQ(err, 0) << msg.toStdString();
    EXPECT_TRUE(boxes.empty());
  }

  QString targets, backups, compactions, msg;
  int err = 0;
  int beepsBefore = 0;
};

TEST_F(CheckTest, FolderAndNameProblemsAreCollectedInOneBox) {
  struct Case {
    const char* what;
    int ind;
    QString backup, name, work;
    QStringList lines;
  };
  const QString back = folder("back");
  const QString roWork = folder("ro-work");
  readOnly(roWork);
  file("lzh/Esc.LZH");
  readOnly(path("lzh/Esc.LZH"));
  const std::vector<Case> cases = {
      {"all empty",
       0,
       "",
       "Esc",
       "",
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ] が指定されていません。", "[作業ﾌｫﾙﾀﾞ] が指定されていません。",
        "[ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ] 作業ﾌｫﾙﾀﾞと同じﾌｫﾙﾀﾞは指定できません。"}},
      // The archive name's failure skips the work folder's writable check.
      {"dot and read-only work",
       0,
       back,
       "Esc.lzh",
       roWork,
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ] に使用不可の文字  \\/:.;*?\"<>|  が使われています。"}},
      {"quote and new work",
       0,
       back,
       "E\"sc",
       path("new/work"),
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ] に使用不可の文字  \\/:.;*?\"<>|  が使われています。"}},
      {"read-only work",
       4,
       back,
       "Esc",
       roWork,
       {"[作業ﾌｫﾙﾀﾞ] に指定されたﾌｫﾙﾀﾞには書き込みできません。"}},
      {"same folders",
       4,
       back,
       "Esc",
       back + "/",
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ] 作業ﾌｫﾙﾀﾞと同じﾌｫﾙﾀﾞは指定できません。"}},
      {"read-only archive in any case",
       30,
       path("lzh"),
       "Esc",
       "",
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ] に指定されたﾌｧｲﾙには書き込みできません。"}},
      {"wildcard",
       30,
       folder("b*"),
       "Esc",
       "",
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ] に使用不可の文字  \\/:.;*?\"<>|  が使われています。"}},
      // Not made for a file in its way, which the system refuses no one.
      {"file in the way",
       30,
       file("plain") + "/back",
       "Esc",
       "",
       {"[ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ] に指定されたﾌｫﾙﾀﾞの作成に失敗しました。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    operation(c.ind, c.backup, c.name, c.work);
    run();
    expectRefused(c.lines);
  }
  EXPECT_TRUE(QFileInfo(path("new/work")).isDir());
}

// A pass takes from the work folder what an earlier run put there, and only that.
TEST_F(CheckTest, MissingFoldersAreMadeAndAPassRemovesTheToolsFilesFromTheWorkFolder) {
  const QString work = folder("work");
  const QString users = file("work/old.tmp");
  file("work/sub/kept.mdb");
  const QString unpacked = path("work/0013.mdb");
  ASSERT_TRUE(vqm::writeWorkFiles({unpacked}, [&] { return !file("work/0013.mdb").isEmpty(); }));
  ui::Sheet& ss = operation(4, path("a/b/c/"), "Esc", work);
  rows(ss, {{file("data/x.mdb")}});
  run();
  expectPassed();
  EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
  EXPECT_FALSE(QFile::exists(unpacked));
  EXPECT_TRUE(QFile::exists(users));
  EXPECT_TRUE(QFile::exists(path("work/sub/kept.mdb")));
  EXPECT_EQ(targets, path("data/x.mdb") + "|");
}

TEST_F(CheckTest, AWorkFolderHoldingTheProgramOrTheDataIsRefusedAndKept) {
  const QString data = file("data/sub/x.mdb");
  for (const QString& work : {appPath(), path("data"), QDir::rootPath()}) {
    SCOPED_TRACE(work.toStdString());
    boxes.clear();
    ui::Sheet& ss = operation(4, folder("back"), "Esc", work);
    rows(ss, {{data}});
    run();
    expectRefused({"[作業ﾌｫﾙﾀﾞ] ﾌﾟﾛｸﾞﾗﾑやﾃﾞｰﾀのﾌｫﾙﾀﾞを含むﾌｫﾙﾀﾞは指定できません。"});
    EXPECT_TRUE(QFile::exists(data));
  }
}

// A file in the work folder is removed before the run: a folder that holds the system file
// is refused though the run works on no file of that folder.
TEST_F(CheckTest, AWorkFolderHoldingTheSystemFileIsRefusedAndKept) {
  const QString sys = file("sys/VQSYS.MDB");
  vqm::g().strSysDbPath[0] = sys;
  ui::Sheet& ss = operation(4, folder("back"), "Esc", path("sys"));
  rows(ss, {{file("data/x.mdb")}});
  run();
  expectRefused({"[作業ﾌｫﾙﾀﾞ] ﾃﾞｰﾀﾌｧｲﾙ、ｼｽﾃﾑﾌｧｲﾙまたはﾛｸﾞﾌｧｲﾙのあるﾌｫﾙﾀﾞは指定できません。"});
  EXPECT_TRUE(QFile::exists(sys));
}

TEST_F(CheckTest, GridRowsOfFilesGiveTheirLinesAndOneEntryPerFile) {
  const QString work = folder("work");
  const QString a = file("data/a.mdb");
  const QString ro = file("data/ro.mdb");
  readOnly(ro);
  file("work/in.mdb");
  const QString deeper = file("work/sub/deeper.mdb");
  ui::Sheet& ss = operation(4, folder("back"), "Esc", work);
  rows(ss, {{a},
            {path("data/../data/a.mdb")},
            {path("data/none.mdb")},
            {ro},
            {path("work/in.mdb")},
            {deeper},
            {""}});
  run();
  expectRefused({"行=2 列=[C1]  更新元が重複して設定されています。",
                 "行=3 列=[C1]  指定されたﾌｧｲﾙ:[" + path("data/none.mdb") + "] はありません。",
                 "行=4 列=[C1]  指定されたﾌｧｲﾙには書き込みできません。",
                 "行=5 列=[C1]  作業ﾌｫﾙﾀﾞの中のﾌｧｲﾙは設定できません。",
                 // Not directly in it, but the work folder holds its folder.
                 "[作業ﾌｫﾙﾀﾞ] ﾌﾟﾛｸﾞﾗﾑやﾃﾞｰﾀのﾌｫﾙﾀﾞを含むﾌｫﾙﾀﾞは指定できません。"});
  EXPECT_EQ(targets, a + "|" + ro + "|" + deeper + "|");
  EXPECT_TRUE(backups.isEmpty());
}

TEST_F(CheckTest, DifferentialRowsPairArchivesTablesAndDataFiles) {
  const QString db = file("src/0013.mdb");
  const QString archive = path("upd/0013.lzh");
  QDir().mkpath(path("upd"));
  lha::addFile(archive, db);
  const QString other = path("upd/0020.lzh");
  lha::addFile(other, db);
  const QString std = file("data/std.mdb");
  const QString user = file("data/user.mdb");
  g().panel.Check9(0).setChecked(true);
  g().panel.Check8(0).setChecked(true);
  ui::Sheet& ss = operation(0, folder("back"), "Esc", folder("work"));
  rows(ss, {{archive, "T100", "", std, "T100", user, "T200"},
            {archive, "T101", "", std, "T101", user, "T201"},
            {archive, "T101", "", std, "T101", user, "T201"},
            {archive, "T110", "", std, "T110", "", ""},
            {archive, "T130", "", std, "T130", "", ""},
            {other, "T100", "", std, "T100", user, "T200"}});
  run();
  expectRefused(
      {"行=3 列=[C1]  更新元が重複して設定されています。",
       "行=5 列=[C6]  更新先が設定されていません。",
       "行=6 列=[C1]  LHa圧縮ﾌｧｲﾙ[" + other + "]の中にﾌｧｲﾙ[0020.mdb]は格納されていません。"});
  EXPECT_EQ(targets, archive + "|" + other + "|");
  EXPECT_EQ(backups, std + "|" + user + "|");
  EXPECT_EQ(compactions, std + "|" + user + "|");
}

// The differential grid is sorted by archive and table; its empty last row stays last, so the
// last table of the last archive stays among the rows the run applies.
TEST_F(CheckTest, TheDifferentialGridIsSortedAboveItsEmptyLastRow) {
  const QString db = file("src/0013.mdb");
  QDir().mkpath(path("upd"));
  const QString a13 = path("upd/0013.lzh");
  const QString a14 = path("upd/0014.lzh");
  lha::addFile(a13, db);
  QFile::copy(a13, a14);
  const QString std = file("data/std.mdb");
  const QString user = file("data/user.mdb");
  ui::Sheet& ss = operation(0, folder("back"), "Esc", folder("work"));
  rows(ss, {{a14, "T130", "", std, "T130", user, "T230"},
            {a13, "T171", "", std, "T171", user, "T271"},
            {a13, "T122", "", std, "T122", user, "T222"},
            {}});
  run();
  QStringList sorted;
  for (int r = 1; r <= ss.MaxRows(); ++r) sorted << ss.GetText(1, r) + "|" + ss.GetText(2, r);
  EXPECT_EQ(sorted, QStringList({a13 + "|T122", a13 + "|T171", a14 + "|T130", "|"}));
}

TEST_F(CheckTest, AddedDataPairsEachSourceWithOneTarget) {
  const QString added = file("追加/district.mdb");
  const QString std = file("data/std.mdb");
  const QString user = file("data/user.mdb");
  ui::Sheet& ss = operation(6, folder("back"), "Esc", "");
  rows(ss, {{added, "", std, user}, {added, "", std, user}, {added, "", std, ""}});
  run();
  expectRefused({"行=2 列=[C4]  更新先が重複して設定されています。",
                 "行=3 列=[C4]  更新先が設定されていません。"});
  EXPECT_EQ(targets, added + "|");
  EXPECT_EQ(backups, user + "|");
  EXPECT_EQ(compactions, user + "|");
}

// The system database joins the backup and the compaction of a revision that updates the
// system settings; the check closes it to read it and leaves it open again.
TEST_F(CheckTest, TheSystemFileJoinsTheListsOfARevisionThatUpdatesTheSettings) {
  const QString sys = openSysDb();
  const QString copy = folder("copy");
  const QString archive = archiveOf("new/vq標準.lzh", file("src/vq標準.mdb"));
  const QString copied = file("copy/vq標準.mdb");
  const QString std = file("data/std.mdb");
  const QString user = file("data/user.mdb");
  g().panel.Check9(1).setChecked(true);
  g().panel.Check8(1).setChecked(true);
  g().panel.Check5(1).setValue(1);
  g().panel.ImText6(1).setText(copy);
  g().panel.Check7(1).setValue(1);
  ui::Sheet& ss = operation(1, folder("back"), "Esc", "");
  rows(ss, {{archive, "", std, user}});
  run();
  expectPassed();
  EXPECT_EQ(targets, archive + "|");
  EXPECT_EQ(backups, sys + "|" + copied + "|" + user + "|");
  EXPECT_EQ(compactions, sys + "|" + copied + "|" + user + "|");
  EXPECT_TRUE(g().dbSlot[vqm::slotSys].isOpen());
  EXPECT_TRUE(g().rsSlot[vqm::slotSys].isOpen());

  // Without the settings update it stays out; a read-only one is refused.
  g().panel.Check7(1).setValue(0);
  run();
  expectPassed();
  EXPECT_EQ(backups, copied + "|" + user + "|");
  readOnly(sys);
  g().panel.Check7(1).setValue(1);
  run();
  expectRefused({"[ｼｽﾃﾑﾌｧｲﾙ] に指定されたﾌｧｲﾙには書き込みできません。"});
  EXPECT_TRUE(g().dbSlot[vqm::slotSys].isOpen());
}

// The unit-price revision: each kind of source file with its targets, the copy folder of the
// yearly files and what enters the lists.
TEST_F(CheckTest, UnitPriceRowsAreCheckedByTheKindOfTheirSource) {
  const QString yearly = file("src/2024年度基礎単価01.mdb");
  const QString rental = archiveOf("src/2024年度損料単価01.lzh", file("other/x.mdb"));
  const QString base = file("src/基礎単価01.mdb");
  const QString userBase = file("src/ﾕｰｻﾞｰ基礎単価01.mdb");
  const QString sheet = file("src/単価表01.mdb");
  const QString unknown = file("src/other.mdb");
  const QString std = file("data/std.mdb");
  const QString std2 = file("data/std2.mdb");
  const QString user = file("data/user.mdb");
  const QString copied = file("copy/2024年度基礎単価01.mdb");
  g().panel.Check9(2).setChecked(true);
  g().panel.Check8(2).setChecked(true);
  g().panel.ImText6(2).setText(path("copy"));
  ui::Sheet& ss = operation(2, folder("back"), "Esc", folder("work"));
  rows(ss, {{yearly},
            {rental, "", "", std},
            {base, "", "", std, user},
            {base, "", "", std, user},
            {userBase, "", "", std2, ""},
            {sheet},
            {yearly},
            {unknown}});
  run();
  expectRefused({"行=2 列=[C1]  LHa圧縮ﾌｧｲﾙ[" + rental +
                     "]の中にﾌｧｲﾙ[2024年度損料単価01.mdb]は格納されていません。",
                 "行=4 列=[C4]  更新先が重複して設定されています。",
                 "行=5 列=[C5]  更新先が設定されていません。",
                 "行=7 列=[C1]  更新元が重複して設定されています。"});
  EXPECT_EQ(targets, yearly + "|" + rental + "|" + base + "|" + userBase + "|" + sheet + "|");
  // A yearly file without a standard file is copied: what lies there under its name is
  // backed up, once.
  EXPECT_EQ(backups, copied + "|" + std + "|" + user + "|" + std2 + "|");
  EXPECT_EQ(compactions, std + "|" + user + "|" + std2 + "|");
}

TEST_F(CheckTest, TheCopyFolderIsNeededOnlyForAYearlyFileWithoutAStandardFile) {
  const QString yearly = file("src/2024年度基礎単価01.mdb");
  const QString base = file("src/基礎単価01.mdb");
  const QString user = file("data/user.mdb");
  g().panel.Check9(2).setChecked(false);
  ui::Sheet& ss = operation(2, folder("back"), "Esc", folder("work"));
  // Without the standard data's backup, column 4 is neither read nor required.
  rows(ss, {{yearly, "", "", path("data/none.mdb")}, {base, "", "", "", user}});
  run();
  expectPassed();
  EXPECT_EQ(backups, user + "|");

  rows(ss, {{yearly, "", "", ""}});
  run();
  expectRefused({"[新標準ﾃﾞｰﾀのｺﾋﾟｰ先ﾌｫﾙﾀﾞ] が指定されていません。"});
}

// A user price pattern goes into the user file: the escape backup holds that file, whatever
// the standard data's backup says; a pattern without one is not refused.
TEST_F(CheckTest, AUserPricePatternBacksUpItsUserFile) {
  const QString pattern = file("src/ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb");
  const QString user = file("data/user.mdb");
  g().panel.Check9(2).setChecked(false);
  ui::Sheet& ss = operation(2, folder("back"), "Esc", folder("work"));
  rows(ss, {{pattern, "", "", file("data/std.mdb"), user}});
  run();
  expectPassed();
  EXPECT_EQ(targets, pattern + "|");
  EXPECT_EQ(backups, user + "|");

  rows(ss, {{pattern, "", "", "", ""}});
  run();
  expectPassed();
  EXPECT_EQ(backups, "");
}

// The entry names of a backup count four digits: a longer list is refused before anything.
TEST_F(CheckTest, MoreFilesThanABackupCanNameAreRefused) {
  const QString data = folder("data");
  std::vector<QStringList> cells;
  for (int i = 0; i < 10000; ++i) {
    const QString p = data + QString("/%1.mdb").arg(i);
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    cells.push_back({p});
  }
  ui::Sheet& ss = operation(30, folder("back"), "Esc", "");
  rows(ss, cells);
  run();
  expectPassed();
  EXPECT_EQ(targets.count('|'), 10000);

  cells.push_back({file("data/one-more.mdb")});
  rows(ss, cells);
  boxes.clear();
  run();
  expectRefused({"ﾌｧｲﾙの数が10000件を超えています。"});
}

class RestoreCheckTest : public CheckTest {
 protected:
  // A backup archive of entries 0000.. with a manifest of the given lines.
  QString backup(const QString& name, int entries, const QStringList& manifest) {
    const QString dir = folder("parts-" + name);
    const QString archive = path(name);
    for (int i = 0; i < entries; ++i) {
      const QString entry = dir + QString("/%1").arg(i, 4, 10, QChar('0'));
      QFile f(entry);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
      f.close();
      lha::addFile(archive, entry);
    }
    if (!manifest.isEmpty()) {
      QFile m(dir + "/VqBack.Txt");
      EXPECT_TRUE(m.open(QIODevice::WriteOnly));
      m.write(text::toCp932Lines(manifest));
      m.close();
      lha::addFile(archive, dir + "/VqBack.Txt");
    }
    return archive;
  }
};

TEST_F(RestoreCheckTest, ArchivesAreHeldAgainstTheirManifest) {
  const QString good = backup("good.lzh", 2, {"0000  /d/a.mdb", "0001  /d/b.mdb"});
  const QString shortList = backup("short.lzh", 2, {"0000  /d/a.mdb"});
  const QString escaping = backup("escape.lzh", 1, {"0000  /d/../etc/a.mdb"});
  // A plain path outside the installation's folders passes: the restore asks before it writes
  // there.
  const QString outside = backup("outside.lzh", 2, {"0000  /d/a.mdb", "0001  /etc/cron.d/a"});
  const QString bare = backup("bare.lzh", 1, {});
  g().strTblFile[1] = "/d/a.mdb";  // the folder of a registered data file
  g().panel.Check3(31).setChecked(true);
  ui::Sheet& ss = operation(31, "", "", folder("work"));
  rows(ss, {{good}, {shortList}, {escaping}, {outside}, {bare}, {good}});
  run();
  expectRefused(
      {"行=2 列=[C1]  指定されたﾌｧｲﾙのﾊﾞｯｸｱｯﾌﾟ情報は不正です。",
       "行=3 列=[C1]  指定されたﾌｧｲﾙのﾊﾞｯｸｱｯﾌﾟ情報は不正です。",
       "行=5 列=[C1]  LHa圧縮ﾌｧｲﾙ[" + bare + "]の中にﾌｧｲﾙ[VqBack.Txt]は格納されていません。",
       "行=6 列=[C1]  更新元が重複して設定されています。"});
  EXPECT_EQ(targets, good + "|" + shortList + "|" + escaping + "|" + outside + "|" + bare + "|");
}

// The manifest is read through a folder of the check's own: a file of its name in Temp, which
// a link may have put among the user's files, is neither replaced nor removed.
TEST_F(RestoreCheckTest, TheManifestIsReadWithoutTouchingAFileOfItsNameInTemp) {
  const QString good = backup("good.lzh", 1, {"0000  /d/a.mdb"});
  QDir().mkpath(appPath() + "/Temp");
  QFile mine(appPath() + "/Temp/VqBack.Txt");
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("the user's");
  mine.close();
  g().strTblFile[1] = "/d/a.mdb";
  g().panel.Check3(31).setChecked(true);
  ui::Sheet& ss = operation(31, "", "", folder("work"));
  rows(ss, {{good}});
  run();
  expectPassed();
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), "the user's");
  EXPECT_EQ(QDir(appPath() + "/Temp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"VqBack.Txt"});
}

// A Temp that another user's link takes, leading to a folder of the administrator's, is not
// followed to read a manifest there: the line names the link.
TEST_F(RestoreCheckTest, ATempLinkTheCheckMayNotFollowIsNamed) {
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  const QString good = backup("good.lzh", 1, {"0000  /d/a.mdb"});
  const QString temp = appPath() + "/Temp";
  ASSERT_TRUE(QDir(temp).removeRecursively());
  const QByteArray link = QFile::encodeName(temp);
  ASSERT_EQ(::symlink(QFile::encodeName(folder("elsewhere")).constData(), link.constData()), 0);
  ASSERT_EQ(::lchown(link.constData(), 65533, 65533), 0);  // a user with no account
  g().strTblFile[1] = "/d/a.mdb";
  g().panel.Check3(31).setChecked(true);
  ui::Sheet& ss = operation(31, "", "", folder("work"));
  rows(ss, {{good}});
  run();
  expectRefused({"行=1 列=[C1]  [" + temp + "]へのｱｸｾｽが拒否されました。"});
}

TEST_F(RestoreCheckTest, AChosenFolderReadsNoManifest) {
  const QString bare = backup("bare.lzh", 2, {});
  ui::Sheet& ss = operation(31, "", "", folder("work"));
  g().panel.ImText3(31).setText(path("to"));
  rows(ss, {{bare}});
  run();
  expectPassed();
  EXPECT_TRUE(QFileInfo(path("to")).isDir());
  EXPECT_EQ(targets, bare + "|");
}

TEST_F(CheckTest, CancelDuringTheGridRefusesWithoutLines) {
  ui::Sheet& ss = operation(32, "", "", "");
  rows(ss, {{file("a.mdb")}, {file("b.mdb")}});
  g().events.addBeforeYield([] { g().intCancel = 1; });
  run();
  expectRefused({});
  EXPECT_EQ(targets, path("a.mdb") + "|");
}

}  // namespace
