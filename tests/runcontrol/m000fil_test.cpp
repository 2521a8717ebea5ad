// The set-up of the main window: run number, work settings and their fall-backs, the start
// modes, the panel shown, and what a failing step leaves behind.

#include "runcontrol/m000fil.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000filpanel.h"

#include "text/error.h"
#include "ui/grid.h"

#include "support/param_names.h"
#include "support/sysdb_fixture.h"

#include "window_fixture.h"

#include <QDir>
#include <QFile>

#include <vector>

using namespace vqm;
using namespace vqmtest;

namespace {

class M000FilTest : public WindowTest {
 protected:
  // Loads the window as the start-up does and runs the set-up.
  M000F& setUp(int lab0, int lab12, const QString& source = QString()) {
    // The start-up leaves the system settings open (no registered files here).
    openSysDb(QString());
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = lab0;
    f.Lab12 = lab12;
    M000Fil(source);
    return f;
  }

  // The Mainte items the set-up reads.
  static constexpr int kItems[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static constexpr const char* kKeys[] = {
      "Auto",           "Mainte.Dir",    "Mainte.LastNo", "Mainte.BackDir", "Mainte.BackFile",
      "Temp.Dir",       "Backup.Dir",    "Backup.File",   "NewB.Dir",       "Tanka.BackDir",
      "Tanka.BackFile", "Backup.FileNo", "Hyojyn.User",   "Tiku.Dir",       "Tiku.BackDir",
      "Tiku.BackFile"};

  // A settings file holding the first `stored` items (value "v" + item number, 12 gets "7")
  // that cannot be rewritten: a line that is not UTF-8 makes every write refuse it.
  void settingsWithFailingWrites(int stored) {
    QByteArray text = "# \xff\n[Mainte]\n";
    for (int i = 0; i < stored; ++i) {
      const QByteArray value = kItems[i] == 12 ? "7" : "v" + QByteArray::number(kItems[i]);
      text += QByteArray(kKeys[i]) + "=" + value + "\n";
    }
    writeUserSettings(text);
  }

  QStringList mainte() const {
    QStringList out;
    for (int item : kItems) out << g().strMainte[item];
    return out;
  }
};

struct RunCase {
  std::vector<std::pair<int, int>> rows;
  int lab0;
  int expected;
};

class RunNumberTest : public M000FilTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunNumberTest, ComesFromTheLastLogRecord) {
  createLog(GetParam().rows);
  setUp(GetParam().lab0, 0);
  EXPECT_EQ(g().Lab8, GetParam().expected);
  // The log stays open for the records of this process.
  EXPECT_TRUE(g().rsSlot[slotLog].isOpen());
  EXPECT_EQ(g().intMainteErr, 0);
}

INSTANTIATE_TEST_SUITE_P(Log, RunNumberTest,
                         ::testing::Values(RunCase{{}, 0, 1}, RunCase{{}, -1, 1},
                                           RunCase{{{41, 1}, {40, 3}, {41, 2}}, 0, 42},
                                           RunCase{{{41, 1}, {40, 3}, {41, 2}}, -1, 41}),
                         [](const auto& info) {
                           const RunCase& c = info.param;
                           const std::string log =
                               c.rows.empty() ? "NoRecords" : "Records" + namePart(c.rows.size());
                           return log + "_Operation" + namePart(c.lab0);
                         });

TEST_F(M000FilTest, ReadsTheWorkSettingsAndShowsThem) {
  createLog();
  SaveSetting(regApp(), "Mainte", "Mainte.LastNo", "0012");
  SaveSetting(regApp(), "Mainte", "Backup.FileNo", "7");
  SaveSetting(regApp(), "INI", "ﾊﾞｯｸｱｯﾌﾟﾒｯｾｰｼﾞ", "30");
  g().strIni[68] = "30";
  M000F& f = setUp(0, 0);
  EXPECT_EQ(g().strMainte[3], "0012");
  // A value that is merely missing takes the store's own default, which the panel step then
  // rotates to the next generation.
  EXPECT_EQ(g().strMainte[5], "VqEscape01");
  EXPECT_EQ(f.ImText1(0).text(), "VqEscape01");
  EXPECT_EQ(f.Label(1).Caption(), "0012");
  EXPECT_EQ(f.ImNumber(1).value(), 7);
  EXPECT_EQ(f.ImNumber(0).value(), 30);
  EXPECT_FALSE(f.ImNumber(0).isVisibleTo(&f));
  EXPECT_FALSE(f.Label(2).isVisibleTo(&f));
  EXPECT_TRUE(warnings().isEmpty()) << warnings().join("\n").toStdString();
}

TEST_F(M000FilTest, AFailedFirstReadGivesEveryItemItsFallBack) {
  createLog();
  settingsWithFailingWrites(0);
  setUp(0, 0);
  // The fall-backs, as the panel step leaves them: the folder item ends in its separator and
  // the differential update's archive name is one generation on.
  EXPECT_EQ(mainte(),
            QStringList({"", "/", "0000", "", "VqEscape02", appPath() + "/Temp", "", "VqBackup01",
                         "", "", "VqEscTan01", "5", "", "", "", "VqEscTik01"}));
}

TEST_F(M000FilTest, AFailedReadAtItemNineLeavesTheItemsReadBefore) {
  createLog();
  settingsWithFailingWrites(8);  // items 0 and 2 to 8
  setUp(0, 0);
  EXPECT_EQ(mainte(), QStringList({"v0", "v2/", "v3", "v4", "v501", "v6", "v7", "v8", "", "",
                                   "VqEscTan01", "5", "", "", "", "VqEscTik01"}));
}

TEST_F(M000FilTest, EmptiesTheWorkFolders) {
  createLog();
  QDir().mkpath(path("Temp/keep"));
  QFile old(path("Temp/old.mdb"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  setUp(0, 0);
  EXPECT_FALSE(QFile::exists(path("Temp/old.mdb")));
  EXPECT_TRUE(QDir(path("Temp/keep")).exists());
  EXPECT_TRUE(QDir(path("Temp/Hyou")).exists());
}

TEST_F(M000FilTest, AStartModeOutsideTheTableWarnsOnceAndStillShowsThePanel) {
  createLog();
  M000F& f = setUp(0, 7);
  EXPECT_EQ(warnings(),
            QStringList({"予期しない select 文です。[vqmm000] 26 (m000fil) .lab12 = 7"}));
  EXPECT_EQ(f.Label(10).Caption(), "差分更新");
  EXPECT_TRUE(f.VSE0(0).isVisibleTo(&f));
  EXPECT_FALSE(f.SS(0).isHidden());
}

struct PanelCase {
  int lab0;
  QString title;
  int page;  // of the その他 panels; -1 for a panel of its own
};

class PanelTest : public M000FilTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelTest, ShowsThePanelOfTheOperation) {
  const PanelCase& c = GetParam();
  createLog();
  M000F& f = setUp(c.lab0, 0);
  EXPECT_EQ(f.Label(10).Caption(), c.title);
  EXPECT_EQ(f.Lab0, c.lab0);
  if (c.page >= 0) {
    EXPECT_TRUE(f.VSIT(1).isVisibleTo(&f));
    EXPECT_EQ(f.VSIT(1).currentIndex(), c.page);
    EXPECT_FALSE(f.SS(30 + c.page).isHidden());
  } else {
    const int ind = c.lab0 == -1 ? 0 : c.lab0;
    EXPECT_TRUE(f.VSE0(ind).isVisibleTo(&f));
    EXPECT_FALSE(f.SS(ind).isHidden());
    EXPECT_EQ(g().panel.SS(ind).MaxRows(), 1);
  }
  EXPECT_EQ(f.Label(2).isVisibleTo(&f), c.lab0 == 4);
  EXPECT_TRUE(warnings().isEmpty()) << warnings().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Operations, PanelTest,
                         ::testing::Values(PanelCase{1, "標準改訂", -1},
                                           PanelCase{4, "バックアップ\r＆最適化", -1},
                                           PanelCase{3, "その他\rﾊﾞｯｸｱｯﾌﾟ", 0},
                                           PanelCase{5, "その他\r最適化", 3},
                                           PanelCase{-1, "差分更新", -1}),
                         [](const auto& info) { return "Operation" + namePart(info.param.lab0); });

TEST_F(M000FilTest, AFailingStepIsLoggedAndTheSetUpGoesOn) {
  createLog({{3, 1}});
  // No grid exists for this code: showing its panel fails.
  M000F& f = setUp(34, 0);
  EXPECT_EQ(g().Lab8, 4);
  const db::QueryResult r = g().dbSlot[slotLog].query(
      "SELECT L000, I000, A010, A011, A012, M010, M011, I001 FROM T000 WHERE L000 = 4");
  ASSERT_EQ(r.rows.size(), 1u);
  const QVariantList& row = r.rows[0];
  EXPECT_EQ(row[0].toInt(), 4);
  EXPECT_EQ(row[1].toInt(), 0);
  EXPECT_EQ(row[2].toString() + row[3].toString() + row[4].toString(), "");
  EXPECT_EQ(row[5].toString(), "ｴﾗｰ発生");
  EXPECT_EQ(row[6].toString(), "ｺｰﾄﾞ=340 内容=コントロール配列の要素 '34' は存在しません。");
  EXPECT_EQ(row[7].toInt(), 1);
  EXPECT_EQ(g().intMainteErr, 0);
  // The steps before went through.
  EXPECT_EQ(g().intSsSort[99], -11);
  EXPECT_TRUE(QDir(path("Temp/Hyou")).exists());
  (void)f;
}

TEST_F(M000FilTest, WithoutTheLogTableTheSetUpEndsWithTheError) {
  createDatabase(path("Vqm.Mdb"), testPassword("S"), {});
  M000F& f = loadM000F();
  f.Lab0 = 0;
  QString said;
  try {
    M000Fil("");
    FAIL() << "no error";
  } catch (const text::RuntimeError& e) {
    said = e.description();
  }
  // The failed open of the table: its error code, and an error that names the file, which the
  // start-up shows once.
  EXPECT_EQ(g().intMainteErr, 3078);
  EXPECT_TRUE(said.startsWith("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + path("Vqm.Mdb") + "] のｵｰﾌﾟﾝに失敗しました。 ["))
      << said.toStdString();
  EXPECT_TRUE(boxes.empty());
  // Nothing after the run number ran.
  EXPECT_EQ(g().intSsSort[0], 0);
}

TEST(BackupNameRotation, CountsTheGenerationOnAndStartsAgainPastTheLast) {
  struct Case {
    const char* name;
    int generations;
    const char* rotated;
  };
  const Case cases[] = {
      {"VqBackup03", 5, "VqBackup04"},    {"VqBackup05", 5, "VqBackup01"},
      {"VqBackup09", 5, "VqBackup01"},    {"VqBackup05", 9, "VqBackup06"},
      {"VqBackup07", 0, "VqBackup01"},    {"MyBackup", 5, "MyBackup01"},
      {"  VqEscape02 ", 5, "VqEscape03"}, {"VqBackup99", 5, "VqBackup01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vqm::rotatedBackupName(c.name, c.generations), c.rotated) << c.name;
  }
  EXPECT_THROW(vqm::rotatedBackupName("Bak-x", 5), text::RuntimeError);
}

// A stored archive name costs at most its own rotation: one whose end the rotation cannot count
// on ("Data 2024a": neither two digits nor beyond "99") is logged and kept, and every page still
// comes up with its folders and name; names it can count on rotate as before.
struct StoredNameCase {
  int lab0;
  int lab12;
  const char* name;
  const char* shown;
  int errorRecords;
};

class StoredNameTest : public M000FilTest, public ::testing::WithParamInterface<StoredNameCase> {
 protected:
  // The key of the archive name and of the backup folder that the operation's page shows, the
  // index of its controls, and the work-folder controls it fills.
  struct Page {
    const char* nameKey;
    const char* dirKey;
    int ind;
    std::vector<int> work;
  };
  static Page page(int lab0) {
    switch (lab0) {
      case 0:
        return {"Mainte.BackFile", "Mainte.BackDir", 0, {0}};
      case 1:
        return {"Mainte.BackFile", "Mainte.BackDir", 1, {}};
      case 2:
        return {"Tanka.BackFile", "Tanka.BackDir", 2, {2}};
      case 3:
        return {"Backup.File", "Backup.Dir", 30, {31, 33}};
      case 4:
        return {"Backup.File", "Mainte.BackDir", 4, {4}};
      default:
        return {"Tiku.BackFile", "Tiku.BackDir", 6, {}};
    }
  }
};

TEST_P(StoredNameTest, SetsUpThePageWithItsFoldersAndName) {
  const StoredNameCase& c = GetParam();
  const Page p = page(c.lab0);
  createLog();
  for (const char* key : {"Mainte.BackDir", "Tanka.BackDir", "Backup.Dir", "Tiku.BackDir"}) {
    SaveSetting(regApp(), "Mainte", key, QStringLiteral("/bak/") + key);
  }
  SaveSetting(regApp(), "Mainte", "Temp.Dir", "/work/temp");
  SaveSetting(regApp(), "Mainte", p.nameKey, c.name);
  M000F& f = setUp(c.lab0, c.lab12);

  EXPECT_EQ(f.ImText0(p.ind).text(), QStringLiteral("/bak/") + p.dirKey);
  EXPECT_EQ(f.ImText1(p.ind).text(), QString(c.shown));
  for (const int i : p.work) EXPECT_EQ(f.ImText2(i).text(), QString("/work/temp")) << i;
  const db::QueryResult r =
      g().dbSlot[slotLog].query("SELECT M011, I001 FROM T000 WHERE M010 = 'ｴﾗｰ発生'");
  ASSERT_EQ(r.rows.size(), static_cast<std::size_t>(c.errorRecords));
  for (const QVariantList& row : r.rows) {
    EXPECT_EQ(row[0].toString(), "ｺｰﾄﾞ=13 内容=型が一致しません。");
    EXPECT_EQ(row[1].toInt(), 1);
  }
  EXPECT_TRUE(warnings().isEmpty()) << warnings().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, StoredNameTest,
                         ::testing::Values(StoredNameCase{0, 0, "Data 2024a", "Data 2024a", 1},
                                           StoredNameCase{1, 0, "Data 2024a", "Data 2024a", 1},
                                           StoredNameCase{2, 0, "Data 2024a", "Data 2024a", 1},
                                           StoredNameCase{3, 0, "Data 2024a", "Data 2024a", 1},
                                           StoredNameCase{4, 0, "Data 2024a", "Data 2024a", 1},
                                           StoredNameCase{4, 4, "Data 2024a", "Data 2024a",
                                                          1},  // start letter "i"
                                           StoredNameCase{6, 0, "Data 2024a", "Data 2024a", 1},
                                           StoredNameCase{3, 0, "VqBackup99", "VqBackup01", 0},
                                           StoredNameCase{3, 0, "Weekly 04", "Weekly 05", 0},
                                           StoredNameCase{3, 0, "Weekly", "Weekly01", 0}),
                         [](const auto& info) {
                           const StoredNameCase& c = info.param;
                           return "Operation" + namePart(c.lab0) + "_Mode" + namePart(c.lab12) +
                                  "_" + namePart(c.name);
                         });

TEST_F(M000FilTest, ThePanelShowsTheSettingsAndTheSourceFolder) {
  createLog();
  SaveSetting(regApp(), "Mainte", "Mainte.BackDir", "/data/back");
  SaveSetting(regApp(), "Mainte", "Mainte.BackFile", "VqEscape03");
  SaveSetting(regApp(), "Mainte", "Temp.Dir", "/data/temp");
  M000F& f = setUp(0, 0, "/src/mainte");
  EXPECT_EQ(g().strMainte[2], "/src/mainte/");
  EXPECT_EQ(f.ImText0(0).text(), "/data/back");
  EXPECT_EQ(f.ImText1(0).text(), "VqEscape04");
  EXPECT_EQ(f.ImText2(0).text(), "/data/temp");
  EXPECT_FALSE(f.Check9(0).isChecked());
  EXPECT_TRUE(f.Check8(0).isChecked());
}

TEST_F(M000FilTest, AnUnattendedResumeKeepsTheArchiveNameOfTheInterruptedRun) {
  createLog();
  SaveSetting(regApp(), "Mainte", "Mainte.BackFile", "VqEscape03");
  M000F& f = setUp(-1, 2, "12");
  EXPECT_EQ(f.ImText1(0).text(), "VqEscape03");
}

}  // namespace
