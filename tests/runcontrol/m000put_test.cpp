// Saving the work settings: the check first, the "Mainte.Shosai" items of each operation in
// their order, the grid file, the status file of editions 15 and 18, and each failure's box.

#include "runcontrol/m000put.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000lod.h"
#include "support/param_names.h"
#include "support/standins.h"

#include "os/files.h"
#include "text/cp932.h"
#include "text/error.h"
#include "ui/sheet.h"

#include "support/sysdb_fixture.h"

#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <map>

using namespace vqm;
using namespace vqmtest;

namespace {

// Style of every failure box: critical, with a help button.
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

class M000PutTest : public WindowTest {
 protected:
  // The main window prepared for the operation, its grid holding `rows` data rows.
  M000F& window(int lab0, int rows = 0) {
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = lab0;
    // The grid is filled only after m000lod and only if the panel holds a grid for the operation.
    // Operation 9 has none.
    m000lod();
    if (g().panel.hasSS(lab0)) fill(g().panel.SS(lab0), rows);
    return f;
  }

  static void fill(ui::Sheet& grid, int rows) {
    grid.setMaxCols(2);
    grid.setMaxRows(rows + 1);
    grid.SetText(1, 0, "ﾌｧｲﾙ");
    // Names are padded with spaces. The grid file keeps the padding, while the trace shows the
    // names trimmed.
    for (int row = 1; row <= rows; ++row) grid.SetText(1, row, QString(" f%1.lzh ").arg(row));
  }

  QString shosai(const QString& key) const {
    // The "<missing>" default tells a key that was never written apart from one written empty.
    return GetSetting(regApp(), "Mainte.Shosai", key, "<missing>");
  }

  // Every key of "Mainte.Shosai" that the store holds.
  QStringList shosaiKeys() const {
    // Reads the settings file text directly and collects keys in file order, so a test can check
    // both the order of writes and that no extra key was written.
    QStringList keys;
    const QString file = g().settingsStore.userFile(regApp());
    const QStringList lines = readText(file).split('\n');
    bool inSection = false;
    for (const QString& line : lines) {
      if (line.startsWith('[')) inSection = line == "[Mainte.Shosai]";
      if (inSection && line.contains('=')) keys << line.section('=', 0, 0);
    }
    return keys;
  }

  QString gridFile(int ind) const { return path(QString("Ss%1Shosai.DAT").arg(ind)); }
  QString statusFile(int ind) const { return path(QString("MainteCnt%1.txt").arg(ind)); }

  static QByteArray bytes(const QString& file) {
    QFile f(file);
    // "<missing>" stands for a file that cannot be opened, so it compares unequal to any written
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
};

TEST_F(M000PutTest, ARefusedCheckSavesNothing) {
  window(0, 3);
  // A failed M000Chk must stop M000Put before any item, the grid file or a box.
  stubs().act["M000Chk"].err = 1;

  EXPECT_FALSE(M000Put());

  EXPECT_TRUE(shosaiKeys().isEmpty());
  EXPECT_FALSE(QFile::exists(gridFile(0)));
  EXPECT_TRUE(boxes.empty());
}

struct FieldsCase {
  int ind;
  std::vector<std::pair<QString, QString>> written;  // in the order of the writes
};

class FieldsTest : public M000PutTest, public ::testing::WithParamInterface<FieldsCase> {};

TEST_P(FieldsTest, WritesTheOperationsItemsAndItsGrid) {
  const FieldsCase& c = GetParam();
  M000F& f = window(c.ind, 3);
  const int i = c.ind;
  // Only the widgets each operation writes are set; operation 6, for example, leaves Check9 alone.
  f.ImText0(i).setText(QString("/back%1").arg(i));
  f.ImText1(i).setText(QString("Esc%1").arg(i));
  if (i == 0 || i == 2) f.ImText2(i).setText(QString("/work%1").arg(i));
  if (i == 1 || i == 2) f.ImText6(i).setText(QString("/copy%1").arg(i));
  if (i == 1) f.Check5(i).setCheckState(Qt::Checked);
  if (i == 1 || i == 2) f.Check7(i).setCheckState(Qt::Unchecked);
  // The saved values differ from Qt's enum values: Checked is saved as "1" and PartiallyChecked as
  // "2", while Qt numbers them 2 and 1.
  f.Check8(i).setCheckState(Qt::PartiallyChecked);
  if (i != 6) f.Check9(i).setCheckState(Qt::Checked);

  ASSERT_TRUE(M000Put());

  QStringList keys;
  for (const auto& [key, value] : c.written) {
    EXPECT_EQ(shosai(key), value) << key.toStdString();
    keys << key;
  }
  // Comparing the full key list in order checks the sequence of writes and that nothing else went
  // into "Mainte.Shosai".
  EXPECT_EQ(shosaiKeys(), keys);
  ui::Sheet back;
  ASSERT_TRUE(back.LoadFromFile(gridFile(i)));
  // 3 data rows plus the empty last row give 4; the header row 0 and the padding survive the round
  // trip.
  EXPECT_EQ(back.MaxRows(), 4);
  EXPECT_EQ(back.GetText(1, 3), " f3.lzh ");
  EXPECT_EQ(back.GetText(1, 0), "ﾌｧｲﾙ");
  // Only editions 15 and 18 keep a status file.
  EXPECT_FALSE(QFile::exists(statusFile(i)));
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, FieldsTest,
                         ::testing::Values(FieldsCase{0,
                                                      {{"Sabun.BackDir", "/back0"},
                                                       {"Sabun.BackFile", "Esc0"},
                                                       {"Sabun.TempDir", "/work0"},
                                                       {"Sabun.Compact", "2"},
                                                       {"Sabun.BackDatb", "1"}}},
                                           FieldsCase{1,
                                                      {{"HyoKai.BackDir", "/back1"},
                                                       {"HyoKai.BackFile", "Esc1"},
                                                       {"HyoKai.Copy", "1"},
                                                       {"HyoKai.CopyDir", "/copy1"},
                                                       {"HyoKai.SysSet", "0"},
                                                       {"HyoKai.Compact", "2"},
                                                       {"HyoKai.BackDatb", "1"}}},
                                           FieldsCase{2,
                                                      {{"TanKai.BackDir", "/back2"},
                                                       {"TanKai.BackFile", "Esc2"},
                                                       {"TanKai.TempDir", "/work2"},
                                                       {"TanKai.CopyDir", "/copy2"},
                                                       {"TanKai.SysSet", "0"},
                                                       {"TanKai.Compact", "2"},
                                                       {"TanKai.BackDatb", "1"}}},
                                           FieldsCase{6,
                                                      {{"Tiku.BackDir", "/back6"},
                                                       {"Tiku.BackFile", "Esc6"},
                                                       {"Tiku.Compact", "2"}}}),
                         [](const auto& info) { return "Operation" + namePart(info.param.ind); });

TEST_F(M000PutTest, EditionsFifteenAndEighteenReplaceTheStatusFile) {
  for (const int edition : {15, 18}) {
    g().ProKubu = edition;
    // The old file has two lines and different numbers; after the save it holds one line built
    // from operation 2 and its 7 data rows.
    ASSERT_TRUE(os::writeCp932Lines(statusFile(2), {"2;99;1", "old"}));
    window(2, 7);
    ASSERT_TRUE(M000Put());
    EXPECT_EQ(bytes(statusFile(2)), QByteArray("2;7;0\r\n"));
    // Unloading makes the second edition load a fresh window.
    unloadM000F();
  }
}

// A status file that cannot take its place is named with the system's reason, not taken for a
// wrong path.
TEST_F(M000PutTest, AStatusFileThatCannotBeReplacedIsNamedWithTheSystemsReason) {
  g().ProKubu = 15;
  // A non-empty folder in the status file's place cannot be replaced, so the box carries code 57
  // with the EISDIR text, and the folder stays.
  ASSERT_TRUE(QDir().mkpath(statusFile(2) + "/held"));
  window(2, 7);

  EXPECT_FALSE(M000Put());

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "57:" + text::writeFailureText(statusFile(2), EISDIR));
  EXPECT_TRUE(QFileInfo(statusFile(2)).isDir());
}

TEST_F(M000PutTest, AnOperationWithoutItemsWarnsAndStillSavesItsGrid) {
  g().ProKubu = 15;
  // Operation 4 has no items: M000Put warns, writes no key, still saves the grid and the status
  // file "4;2;0", and returns true.
  window(4, 2);

  EXPECT_TRUE(M000Put());

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm000] 42 (m000put) m000f.lab0 = 4");
  EXPECT_TRUE(shosaiKeys().isEmpty());
  EXPECT_TRUE(QFile::exists(gridFile(4)));
  EXPECT_EQ(bytes(statusFile(4)), QByteArray("4;2;0\r\n"));
}

TEST_F(M000PutTest, AnOperationWithoutGridEndsInTheRuntimeErrorBox) {
  window(9);
  // Clears the boxes left by loading, so only M000Put's boxes are counted.
  boxes.clear();

  EXPECT_FALSE(M000Put());

  ASSERT_EQ(boxes.size(), 2u);  // the warning, then the error
  EXPECT_TRUE(boxes[1].text.startsWith("340:")) << boxes[1].text.toStdString();
  EXPECT_EQ(boxes[1].style, kErrorBox);
  EXPECT_EQ(boxes[1].title, "確認[VQM]");
}

TEST_F(M000PutTest, AStoreThatCannotBeWrittenStopsAtTheFirstItemWithItsText) {
  window(1, 2);
  // A settings file that is not UTF-8 is never rewritten.
  writeUserSettings("# \xff\n[Mainte]\nAuto=0\n");

  EXPECT_FALSE(M000Put());

  ASSERT_EQ(boxes.size(), 1u);
  const QString head = QStringLiteral("作業設定の保存に失敗しました。\r\n\r\n");
  EXPECT_TRUE(boxes[0].text.startsWith(head)) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(g().settingsStore.userFile(regApp())));
  EXPECT_EQ(boxes[0].style, kErrorBox);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(QFile::exists(gridFile(1)));
}

TEST_F(M000PutTest, AGridFileThatCannotBeWrittenIsReported) {
  window(0, 1);
  // With a folder in the grid file's place, the five items of operation 0 written before it stay
  // in the store.
  ASSERT_TRUE(QDir().mkpath(gridFile(0)));  // a folder in its place

  EXPECT_FALSE(M000Put());

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "詳細設定の保存に失敗しました。");
  EXPECT_EQ(boxes[0].style, kErrorBox);
  EXPECT_EQ(shosaiKeys().size(), 5);  // the items before stay written
}

TEST_F(M000PutTest, TracesTheCheckAndTheSavedRows) {
  g().ProKubu = 18;
  window(6, 2);
  g().strTracePath = path("trace.log");
  g().intTraceNo = 1;

  ASSERT_TRUE(M000Put());

  QStringList texts;
  // Keeps the text after the first comma of each trace line. The status file is named relative
  // when its save starts and by full path when it is done; the rows are numbered from 1.
  for (const QString& line : readLogLines(path("trace.log"))) texts << line.section(',', 1);
  const QString tag = QStringLiteral("[M000Put]　");
  EXPECT_EQ(texts, QStringList({tag + "M000Chk 開始", tag + "M000Chk 終了",
                                tag + "/MainteCnt6.txt 保存開始",
                                tag + path("MainteCnt6.txt") + " 保存完了",
                                tag + "詳細SS保存：" + gridFile(6), "　1:f1.lzh", "　2:f2.lzh"}));
}

}  // namespace
