// Loading the saved work settings and detail grid of an operation: the items onto the panel,
// the fall-backs after a failed read, the copy folder from the registered tables, the grid
// file and the boxes of a failure.

#include "runcontrol/m000get.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000lod.h"

#include "ui/grid.h"
#include "ui/sheet.h"

#include "support/param_names.h"
#include "window_fixture.h"

#include <QFile>

#include <array>

using namespace vqm;
using namespace vqmtest;

namespace {

class M000GetTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    openSysDb(QString());
  }

  M000F& load(int ind) {
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = ind;
    m000lod();
    return f;
  }

  // A row of S000 for a registered table.
  void registerTable(const QString& a000, const QString& folder, const QString& file) {
    g().dbSlot[slotSys].execute("INSERT INTO S000 (A000, A010, A011) VALUES (?, ?, ?)",
                                {a000, folder, file});
  }

  // "Mainte.Shosai" as the given lines, in a file that refuses every write: a value that is
  // missing then fails to be read, as its default cannot be written back. After the window
  // is loaded, whose load writes a setting.
  void shosaiWithFailingWrites(const QByteArray& lines) {
    writeUserSettings("# \xff\n[Mainte.Shosai]\n" + lines);
  }
};

TEST_F(M000GetTest, PutsTheSavedSettingsOnThePanelAndWithoutAGridFileSaysSo) {
  const std::pair<const char*, const char*> saved[] = {
      {"HyoKai.BackDir", "/back"}, {"HyoKai.BackFile", "VqEscape07"},
      {"HyoKai.Copy", "0"},        {"HyoKai.CopyDir", "/copy"},
      {"HyoKai.SysSet", "0"},      {"HyoKai.Compact", "2"},
      {"HyoKai.BackDatb", "1"},    {"HyoKai.CDCount", "3"}};
  for (const auto& [key, value] : saved) SaveSetting(regApp(), "Mainte.Shosai", key, value);
  M000F& f = load(1);
  f.SS(1).sheet().SetText(1, 1, "kept");
  EXPECT_TRUE(m000get());
  EXPECT_EQ(f.ImText0(1).text(), "/back");
  EXPECT_EQ(f.ImText1(1).text(), "VqEscape07");
  EXPECT_FALSE(f.Check5(1).isChecked());
  EXPECT_EQ(f.ImText6(1).text(), "/copy");
  EXPECT_FALSE(f.Check7(1).isChecked());
  EXPECT_EQ(f.Check8(1).checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(f.Check9(1).isChecked());
  EXPECT_EQ(f.ImNumber10(1).value(), 3);
  EXPECT_EQ(f.SS(1).sheet().GetText(1, 1), "kept");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(M000GetTest, AFailedReadGivesThatItemAndEveryLaterOneItsFallBack) {
  M000F& f = load(6);
  shosaiWithFailingWrites("Tiku.BackDir=/tiku\nTiku.Compact=1\n");
  f.Check8(6).setChecked(true);
  EXPECT_TRUE(m000get());
  EXPECT_EQ(f.ImText0(6).text(), "/tiku");
  EXPECT_EQ(f.ImText1(6).text(), "VqEscTik01");
  // Stored as 1, but after the failure it is not read.
  EXPECT_FALSE(f.Check8(6).isChecked());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(M000GetTest, EveryFallBackOfTheDifferentialUpdate) {
  M000F& f = load(0);
  shosaiWithFailingWrites("");
  EXPECT_TRUE(m000get());
  EXPECT_EQ(f.ImText0(0).text(), programParent() + "Mainte/Back");
  EXPECT_EQ(f.ImText1(0).text(), "VqEscape01");
  EXPECT_EQ(f.ImText2(0).text(), appPath() + "/Temp");
  EXPECT_TRUE(f.Check8(0).isChecked());
  EXPECT_FALSE(f.Check9(0).isChecked());
}

struct CopyFolderCase {
  int ind;
  QString onPanel;
  std::vector<std::array<QString, 3>> rows;  // A000, A010, A011
  QString expected;                          // "<parent>" stands for the program's parent
};

class CopyFolderTest : public M000GetTest, public ::testing::WithParamInterface<CopyFolderCase> {};

TEST_P(CopyFolderTest, ComesFromThePanelTheRegisteredTablesOrTheStandardFolder) {
  const CopyFolderCase& c = GetParam();
  for (const auto& row : c.rows) registerTable(row[0], row[1], row[2]);
  M000F& f = load(c.ind);
  shosaiWithFailingWrites("");
  f.ImText6(c.ind).setText(c.onPanel);
  m000get();
  QString expected = c.expected;
  expected.replace("<parent>", programParent());
  EXPECT_EQ(f.ImText6(c.ind).text(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CopyFolderTest,
    ::testing::Values(
        CopyFolderCase{1, "/panel", {{"T114a", "/std", "std.mdb"}}, "/panel"},
        CopyFolderCase{1, "", {}, "<parent>標準"},
        // The first row that names both; another table's row ends the walk.
        CopyFolderCase{1,
                       "",
                       {{"T114a", "", "a.mdb"}, {"T114b", "/std", "b.mdb"}, {"T114c", "/c", "c"}},
                       "/std"},
        CopyFolderCase{
            1, "", {{"T114a", "/std", ""}, {"T115a", "/other", "o.mdb"}}, "<parent>標準"},
        CopyFolderCase{2, "", {{"T110a", "/base", "b.mdb"}, {"T120a", "/rent", "r.mdb"}}, "/base"},
        CopyFolderCase{2, "", {{"T120a", "/rent", "r.mdb"}}, "/rent"}),
    [](const auto& info) {
      const CopyFolderCase& c = info.param;
      const std::string source = !c.onPanel.isEmpty() ? "OnPanel"
                                 : c.rows.empty()     ? "NoTables"
                                                      : "Tables" + namePart(c.rows.size());
      return "Operation" + namePart(c.ind) + "_" + source;
    });

TEST_F(M000GetTest, LoadsTheSavedGridAndReportsADamagedOne) {
  M000F& f = load(2);
  ui::Sheet saved;
  saved.setMaxCols(6);
  saved.setMaxRows(2);
  saved.SetText(1, 1, "2024年度基礎単価.mdb");
  ASSERT_TRUE(saved.SaveToFile(path("Ss2Shosai.DAT")));
  EXPECT_FALSE(m000get());
  EXPECT_EQ(f.SS(2).sheet().GetText(1, 1), "2024年度基礎単価.mdb");
  EXPECT_TRUE(boxes.empty());

  QFile damaged(path("Ss2Shosai.DAT"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("not a grid");
  damaged.close();
  EXPECT_FALSE(m000get());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "詳細設定の読込に失敗しました。");
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(boxes[0].style, ui::vbCritical | ui::vbMsgBoxHelpButton);
}

TEST_F(M000GetTest, ACheckValueThatIsNoNumberStopsTheLoading) {
  SaveSetting(regApp(), "Mainte.Shosai", "Sabun.Compact", "x");
  SaveSetting(regApp(), "Mainte.Shosai", "Sabun.BackDatb", "1");
  M000F& f = load(0);
  EXPECT_FALSE(m000get());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("13:")) << boxes[0].text.toStdString();
  // The items before it were loaded, the one after it was not.
  EXPECT_EQ(f.ImText1(0).text(), "VqEscape00");
  EXPECT_FALSE(f.Check9(0).isChecked());
}

TEST_F(M000GetTest, AnOperationWithoutWorkSettingsWarnsAndStillLooksForItsGrid) {
  load(4);
  EXPECT_TRUE(m000get());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm000] 32 (m000get) ind = 4");
}

}  // namespace
