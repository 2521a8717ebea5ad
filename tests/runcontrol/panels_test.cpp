// The window prepared for each operation: its panel, buttons, help text, file grid and the
// proposed backup name, as the set-up leaves them; the grid popup's tools by page and
// clipboard.

#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fil.h"
#include "runcontrol/m000lod.h"
#include "runcontrol/m000opt.h"

#include "ui/grid.h"
#include "ui/sheet.h"

#include "support/param_names.h"
#include "window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

using namespace vqm;
using namespace vqmtest;

namespace {

// Fixture for the operation window tests: each test starts from the base window set-up with the
// log created and g().strProName set to the name that the help texts are expected to carry.
class PanelsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    createLog();
    // HelpTextsKeepTheirOwnLinesAndTheProductName looks for this exact name inside the texts, so
    // the two must match.
    g().strProName = QStringLiteral("製品");
  }

  // The window of the operation as an ordinary start sets it up; 30 to 34 are chosen with
  // their option button after a start with 3.
  M000F& setUp(int operation) {
    M000F& f = loadM000F();
    f.blnUnlock = true;
    // Every operation from 30 up starts as 3, and anything lower, including -1, passes through
    // unchanged. For example, 32 gives Lab0 = 3 and then a click on option 32, while 30 gets no
    // click and relies on the start with 3 showing it.
    f.Lab0 = operation >= 30 ? 3 : operation;
    // Runs after blnUnlock and Lab0 are set, so the set-up reads the chosen operation.
    M000Fil(QString());
    if (operation > 30) {
      // The user's click: the button goes on, then its click event.
      f.Option(operation).setChecked(true);
      f.Option_Click(operation);
    }
    return f;
  }

  // Row 0 of columns 1 to MaxCols; column 0 is left out, so the lists in the cases start at the
  // first data column.
  static QStringList headings(const ui::Sheet& grid) {
    QStringList out;
    for (int col = 1; col <= grid.MaxCols(); ++col) out << grid.GetText(col, 0);
    return out;
  }

  // Widths in twips over the same columns as headings, in the same order.
  static std::vector<int> widths(const ui::Sheet& grid) {
    std::vector<int> out;
    for (int col = 1; col <= grid.MaxCols(); ++col) out.push_back(grid.colWidthTwips(col));
    return out;
  }
};

// One row of expectations per operation index, checked by ShowsItsPanelButtonsHelpAndGrid.
struct OperationCase {
  int ind;
  QString name;
  QString shown;  // run, information, option frame, delete kind, generations
  QString infoCaption;
  // A heading of a single blank marks the arrow column.
  QStringList headings;
  std::vector<int> widths;
  // Count of the help text's lines after splitting on '\n'.
  int helpLines;
  QString helpTitle;  // the first line after the caution lines
};

class OperationTest : public PanelsTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTest, ShowsItsPanelButtonsHelpAndGrid) {
  const OperationCase& c = GetParam();
  M000F& f = setUp(c.ind);
  // Setting up any of these operations must leave no warning; the joined list is printed on
  // failure.
  EXPECT_TRUE(warnings().isEmpty()) << warnings().join("\n").toStdString();
  EXPECT_EQ(f.Label(10).Caption(), c.name);

  // Some of them lie on the details page, which is not the current one.
  auto shown = [](QWidget& w) { return w.isHidden() ? '0' : '1'; };
  // One character per control, '1' shown and '0' hidden, in the order named by the shown field.
  // For operation 0, "11001" means the run and information buttons and the generations field are
  // shown, while the option frame and the delete kind are hidden.
  const QString state = QString(shown(f.VSEBtn(0))) + shown(f.VSEBtn(21)) + shown(f.VSE(21)) +
                        shown(f.Combo(20)) + shown(f.ImNumber(1));
  EXPECT_EQ(state, c.shown);
  // Each label follows the visibility of the field it names.
  EXPECT_EQ(f.Label(20).isHidden(), f.Combo(20).isHidden());
  EXPECT_EQ(f.Label(3).isHidden(), f.ImNumber(1).isHidden());
  EXPECT_EQ(f.VSEBtn(21).Caption(), c.infoCaption);
  EXPECT_EQ(f.VSEBtn(20).Caption(), "ﾌｧｲﾙ選択");

  // Operations below 30 each have a panel of their own, VSE0(ind). The others share the tabs of
  // VSIT(1), whose page is ind % 10, so 33 shows page 3.
  if (c.ind < 30) {
    EXPECT_TRUE(f.VSE0(c.ind).isVisibleTo(&f));
    EXPECT_FALSE(f.VSIT(1).isVisibleTo(&f));
  } else {
    EXPECT_TRUE(f.VSIT(1).isVisibleTo(&f));
    EXPECT_EQ(f.VSIT(1).currentIndex(), c.ind % 10);
    EXPECT_FALSE(f.VSE0(0).isVisibleTo(&f));
  }

  const QStringList help = f.ImText(0).toPlainText().split('\n');
  EXPECT_EQ(help.size(), c.helpLines);
  // Operations 31, 32 and 34 open with two caution sentences and an empty line, so their title
  // sits at index 3 instead of 0.
  const bool caution = c.ind == 31 || c.ind == 32 || c.ind == 34;
  // Guarantees that index 3 exists before the caution lines and the title are read.
  ASSERT_GT(help.size(), 4);
  if (caution) {
    EXPECT_EQ(help[0],
              "この機能は、運用を誤ると大切なデータを失ったり、壊してしまうことがあります。");
    EXPECT_EQ(help[1], "十分注意して、利用してください。");
    EXPECT_EQ(help[2], "");
  }
  EXPECT_EQ(help[caution ? 3 : 0], c.helpTitle);
  // No "{P}" is left behind once the product name has been put into the text.
  EXPECT_FALSE(f.ImText(0).toPlainText().contains("{P}"));
  // Both pages are captured: page 0, and page 1, which holds the details.
  f.VSIT(0).setCurrentIndex(0);
  screenshot(f, QStringLiteral("operation-%1").arg(c.ind));
  f.VSIT(0).setCurrentIndex(1);
  screenshot(f, QStringLiteral("operation-%1-details").arg(c.ind));

  // Only the operation's grid is shown, laid out with its columns.
  for (int i : {0, 1, 2, 4, 6, 30, 31, 32, 33, 34}) {
    if (f.hasSS(i)) {
      EXPECT_EQ(!f.SS(i).isHidden(), i == c.ind) << i;
    }
  }
  const ui::Sheet& grid = f.SS(c.ind).sheet();
  EXPECT_EQ(headings(grid), c.headings);
  EXPECT_EQ(widths(grid), c.widths);
  EXPECT_EQ(grid.typeEditLen(), 200);
  // Columns count from 1, so the arrow column is the position of the blank heading plus 1. For
  // kDiffColumns the blank is at 2, giving column 3. When there is no blank, indexOf gives -1 and
  // arrow becomes 0, which skips the check.
  const int arrow = static_cast<int>(c.headings.indexOf(" ")) + 1;
  if (arrow > 0) {
    EXPECT_EQ(grid.GetText(arrow, 1), "→");
    EXPECT_EQ(grid.cellType(arrow, 1), ui::CellTypeStaticText);
  }
}

// Shared by the case for operation 0 and by the resume test, both of which expect this
// differential layout.
const QStringList kDiffColumns = {"ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", "ﾒﾝﾃﾅﾝｽﾃｰﾌﾞﾙ", " ",         "標準ﾃﾞｰﾀ",
                                  "標準ﾃｰﾌﾞﾙ",  "ﾕｰｻﾞｰﾃﾞｰﾀ",   "ﾕｰｻﾞｰﾃｰﾌﾞﾙ"};

std::string operationName(const ::testing::TestParamInfo<OperationCase>& info) {
  return "Operation" + namePart(info.param.ind);
}
// The name shown in Label(10) may hold a "\r" between its parts, as for 4 and 30 to 34, while the
// help title carries none.
INSTANTIATE_TEST_SUITE_P(
    Operations, OperationTest,
    ::testing::Values(
        OperationCase{0,
                      "差分更新",
                      "11001",
                      "差分情報表示",
                      kDiffColumns,
                      {3600, 2400, 540, 3600, 2400, 3600, 2400},
                      35,
                      "差分更新"},
        OperationCase{1,
                      "標準改訂",
                      "11001",
                      "ﾌｧｲﾙ情報表示",
                      {"新標準ﾃﾞｰﾀ", " ", "標準ﾃﾞｰﾀ", "ﾕｰｻﾞｰﾃﾞｰﾀ"},
                      {4380, 540, 4380, 4380},
                      36,
                      "標準改訂"},
        OperationCase{2,
                      "単価改訂",
                      "11001",
                      "ﾌｧｲﾙ情報表示",
                      {"ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", "ﾒﾝﾃﾅﾝｽﾃｰﾌﾞﾙ", " ", "標準ﾃﾞｰﾀ", "ﾕｰｻﾞｰﾃﾞｰﾀ", "ﾕｰｻﾞｰﾃｰﾌﾞﾙ"},
                      {3600, 1245, 540, 3600, 3600, 1245},
                      22,
                      "単価改訂"},
        OperationCase{
            4, "バックアップ\r＆最適化", "10001", "", {"ﾃﾞｰﾀ"}, {9300}, 45, "バックアップ＆最適化"},
        OperationCase{6,
                      "地区ﾃﾞｰﾀ更新",
                      "11001",
                      "ﾌｧｲﾙ情報表示",
                      {"地区ﾃﾞｰﾀ", " ", "標準ﾃﾞｰﾀ", "ﾕｰｻﾞｰﾃﾞｰﾀ"},
                      {4380, 540, 4380, 4380},
                      11,
                      "地区ﾃﾞｰﾀ更新"},
        OperationCase{30, "その他\rﾊﾞｯｸｱｯﾌﾟ", "10101", "", {"ﾃﾞｰﾀ"}, {9300}, 19, "バックアップ"},
        OperationCase{31,
                      "その他\rﾘｽﾄｱ",
                      "11100",
                      "ﾊﾞｯｸｱｯﾌﾟ情報表示",
                      {"ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ"},
                      {9300},
                      20,
                      "リストア"},
        OperationCase{32,
                      "その他\rﾌｧｲﾙ削除",
                      "11110",
                      "ﾌｧｲﾙ情報表示",
                      {"ﾒﾝﾃﾅﾝｽﾌｧｲﾙ･ﾃﾞｰﾀ"},
                      {9300},
                      20,
                      "ファイル削除"},
        OperationCase{33, "その他\r最適化", "10100", "", {"ﾃﾞｰﾀ"}, {9300}, 18, "最適化"},
        OperationCase{
            34, "その他\r更新情報", "01100", "更新情報変更", {"標準ﾃﾞｰﾀ"}, {9300}, 13, "更新情報"}),
    operationName);

// m000opttxt(ind, text) writes the raw help text, whose lines are joined by "\r\n".
TEST_F(PanelsTest, HelpTextsKeepTheirOwnLinesAndTheProductName) {
  QString text;
  m000opttxt(0, text);
  EXPECT_TRUE(text.contains("\r\n  製品は、弊社からのＣＤ・ＤＶＤの送付や\r\n"));
  // The last line has no line break after it.
  EXPECT_FALSE(text.endsWith("\n"));
  m000opttxt(4, text);
  EXPECT_TRUE(text.contains("ここに指定した回数製品を起動し終了した時"));
  // No empty line before these.
  m000opttxt(6, text);
  EXPECT_TRUE(text.contains("変更もできます。\r\n２．[地区ﾃﾞｰﾀ更新]とは"));
  m000opttxt(33, text);
  EXPECT_TRUE(text.contains("変更できます。\r\n  [最適化] をするファイルを変更する場合は、"));
  // A line that ends with a blank keeps it.
  m000opttxt(31, text);
  EXPECT_TRUE(text.contains("\r\n    できます｡ \r\n"));
  EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(PanelsTest, AnOperationOutsideTheTablesWarnsAndChangesNothing) {
  // Starts from a known value so the test can show that m000opttxt leaves the text untouched for
  // 8.
  QString text = "kept";
  m000opttxt(8, text);
  EXPECT_EQ(text, "kept");
  M000F& f = loadM000F();
  f.blnUnlock = true;
  f.Lab0 = 8;
  m000lod();
  m000opt(8);
  // Exactly one warning each from m000opttxt, m000lod and m000opt, in the order they were called;
  // loading the window added none.
  EXPECT_EQ(warnings(),
            QStringList({"予期しない select 文です。[vqmm000] 55 (m000opttxt) ind = 8",
                         "予期しない select 文です。[vqmm000] 33 (m000lod) m000f.lab0 = 8",
                         "予期しない select 文です。[vqmm000] 41 (m000opt) ind = 8"}));
  // No grid was made, but the pictures are on.
  EXPECT_FALSE(f.hasSS(8));
  EXPECT_FALSE(f.VSEBtn0(0).icon().isNull());
  EXPECT_FALSE(f.p001().findChild<QAction*>("p001300010")->icon().isNull());
}

TEST_F(PanelsTest, CodesFiveAndSevenChooseCompaction) {
  M000F& f = setUp(30);
  // Code 5 given after the start of 30 checks option 33 and brings up its caption, grid and help,
  // as a click on 33 would.
  m000opt(5);
  EXPECT_TRUE(f.Option(33).isChecked());
  EXPECT_EQ(f.Label(10).Caption(), "その他\r最適化");
  EXPECT_FALSE(f.SS(33).isHidden());
  EXPECT_TRUE(f.ImText(0).toPlainText().startsWith("最適化\n"));
}

TEST_F(PanelsTest, AnUnattendedResumeShowsTheDifferentialUpdate) {
  // -1 is below 30, so Lab0 becomes -1 and no option is clicked. The window then shows the
  // differential update with its grid.
  M000F& resumed = setUp(-1);
  EXPECT_EQ(resumed.Label(10).Caption(), "差分更新");
  EXPECT_EQ(headings(resumed.SS(0).sheet()), kDiffColumns);
  EXPECT_FALSE(resumed.SS(0).isHidden());
}

// The key named here holds the stored name under "Mainte"; Backup.FileNo holds the number of
// generations.
struct BackupNameCase {
  int operation;
  QString key;
  QString stored;
  QString generations;
  QString proposed;
};

class BackupNameTest : public PanelsTest, public ::testing::WithParamInterface<BackupNameCase> {};

TEST_P(BackupNameTest, IsTheNextGeneration) {
  const BackupNameCase& c = GetParam();
  SaveSetting(regApp(), "Mainte", c.key, c.stored);
  SaveSetting(regApp(), "Mainte", "Backup.FileNo", c.generations);
  M000F& f = setUp(c.operation);
  const int ind = c.operation == 4 ? 4 : c.operation;
  // The proposed name is read from the ImText1 field of the same index as the operation.
  EXPECT_EQ(f.ImText1(ind).text(), c.proposed);
}

// The cases trace the rule. 03 becomes 04 with 5 generations. 05 with 5 wraps to 01. The blanks
// around " VqEscTan09 " are dropped and 09 becomes 10. A name without a number gets 01 appended. 0
// generations gives 01.
INSTANTIATE_TEST_SUITE_P(
    Operations, BackupNameTest,
    ::testing::Values(BackupNameCase{0, "Mainte.BackFile", "VqEscape03", "5", "VqEscape04"},
                      BackupNameCase{1, "Mainte.BackFile", "VqEscape05", "5", "VqEscape01"},
                      BackupNameCase{2, "Tanka.BackFile", " VqEscTan09 ", "10", "VqEscTan10"},
                      BackupNameCase{4, "Backup.File", "MyBackup", "5", "MyBackup01"},
                      BackupNameCase{6, "Tiku.BackFile", "VqEscTik02", "0", "VqEscTik01"},
                      BackupNameCase{30, "Backup.File", "VqBackup02", "5", "VqBackup03"}),
    [](const auto& info) { return "Operation" + namePart(info.param.operation); });

TEST_F(PanelsTest, CopyingTheNewStandardDataEnablesItsFields) {
  M000F& f = setUp(1);
  // The copy box for operation 1 starts checked, so the fields that depend on it come up enabled.
  EXPECT_TRUE(f.Check5(1).isChecked());
  EXPECT_TRUE(f.ImText6(1).isEnabled());
  EXPECT_TRUE(f.VSEBtn0(16).isEnabled());
  EXPECT_TRUE(f.Check7(1).isEnabled() && f.Check7(1).isChecked());
  EXPECT_TRUE(f.Check8(1).isEnabled() && f.Check8(1).isChecked());
  EXPECT_FALSE(f.Check9(1).isChecked());
}

TEST_F(PanelsTest, RestoringIntoTheFoldersOfTheBackupDisablesTheRestoreFolder) {
  M000F& restore = setUp(31);
  // With Check3 on, the restore folder field and its browse button are disabled.
  EXPECT_TRUE(restore.Check3(31).isChecked());
  EXPECT_FALSE(restore.ImText3(31).isEnabled());
  EXPECT_FALSE(restore.VSEBtn0(313).isEnabled());
  EXPECT_TRUE(restore.Option4(320).isChecked());
  EXPECT_EQ(restore.Combo(20).currentIndex(), 0);
}

TEST_F(PanelsTest, ThePopupShowsTheToolsOfThePageAndPastesOnlyText) {
  M000F& f = setUp(4);
  // m000aba refreshes the popup before each reading. Each action reads as its name followed by "+"
  // when shown and enabled, "+x" when shown and disabled, or "-" when hidden.
  auto tools = [&f] {
    m000aba();
    QString out;
    for (const QAction* a : f.p001().actions()) {
      // A hidden tool counts as disabled too; only the shown ones say whether they act.
      out += a->objectName() + (a->isVisible() ? (a->isEnabled() ? "+" : "+x") : "-") + " ";
    }
    return out.trimmed().toStdString();
  };
  // An empty clipboard leaves p001040 disabled on page 1; text on the clipboard enables it.
  QGuiApplication::clipboard()->clear();
  f.VSIT(0).setCurrentIndex(1);
  EXPECT_EQ(tools(), "p001020+ p001030+ p001040+x p001050+ p001200+ p001210+ p001300+");
  QGuiApplication::clipboard()->setText("text");
  EXPECT_EQ(tools(), "p001020+ p001030+ p001040+ p001050+ p001200+ p001210+ p001300+");
  f.VSIT(0).setCurrentIndex(2);
  // Page 2 keeps only p001210 and p001300 shown, and page 0 keeps only p001300.
  EXPECT_EQ(tools(), "p001020- p001030- p001040- p001050- p001200- p001210+ p001300+");
  f.VSIT(0).setCurrentIndex(0);
  EXPECT_EQ(tools(), "p001020- p001030- p001040- p001050- p001200- p001210- p001300+");
  // Cleared again so the text does not reach later tests.
  QGuiApplication::clipboard()->clear();
}

}  // namespace
