// The information viewer: the information text of an update or backup archive, the table list
// of a data file (also one packed in an archive, extracted into a private folder that goes
// afterwards), picking tables, and what it tells when something is missing.

#include "runcontrol/m000txt.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "screens/m001f.h"

#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "sample/databases.h"
#include "sample/files.h"
#include "ui/grid.h"
#include "ui/sheet.h"

#include "window_fixture.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <optional>

using namespace vqm;
using namespace vqmtest;

namespace {

// The tables of the sample's update file, as the viewer lists them.
const QStringList kUpdateTables = {
    "T110_202404_0000001", "T120_2024_001", "T122", "T124", "T126", "T130", "T171"};

// What the information window showed when it was shown.
struct Shown {
  QString title;
  QString text;  // ImText(0)
  // Each flag is read while the information window is shown, so it records what the code under
  // test left visible, not what onShow changes afterwards.
  bool textShown = false;
  bool tablesShown = false;
  bool cancelShown = false;
  bool numberShown = false;
  bool labelsShown = false;
  int number = 0;
  QString label1;
  int operationMode = 0;
  QStringList tables;  // column 1 of SS(0)
  // True only when columns 3 to 5 of SS(0) all carry an item delegate.
  bool locked3to5 = false;
};

class ViewerTest : public WindowTest {
 protected:
  // Loads the main window, records every information window it shows, and swaps in a table list
  // read straight from the data file.
  void SetUp() override {
    WindowTest::SetUp();
    f = &loadM000F();
    f->blnUnlock = true;
    // Archives are built in src, and data and text files in work.
    QDir().mkpath(path("src"));
    QDir().mkpath(path("work"));
    // Any dialog other than an M001F is rejected unrecorded. An M001F is captured before onShow
    // runs. Without onShow it is rejected, which is a cancel.
    g().boxes.setDialogResponder([this](QDialog& d) {
      auto* w = dynamic_cast<M001F*>(&d);
      if (w == nullptr) return int(QDialog::Rejected);
      shown.push_back(capture(*w));
      return onShow ? onShow(*w) : int(QDialog::Rejected);
    });
    // The table list as the information screens will fill it: the data file's tables.
    g().callees.m001get = [this](M001F& w, const QString& file, int mode, int& err, bool,
                                 QString&) {
      // Whether the file exists can only be checked here: a file extracted from an archive is gone
      // once the look ends.
      listed.push_back({file, mode, QFile::exists(file)});
      db::Workspace ws;
      db::Database d = ws.openDatabase(file, false, true, testPassword("B"));
      // Keeps only the names of a T and a digit, so the list matches kUpdateTables and a name such
      // as "MSysObjects" is dropped.
      QStringList names = d.tableNames().filter(QRegularExpression("^T\\d"));
      ws.close();
      ui::Sheet& ss = w.SS(0).sheet();
      ss.setMaxCols(5);
      // One row per table, with the names in column 1 of rows 1 to n.
      ss.setMaxRows(static_cast<int>(names.size()));
      for (int r = 1; r <= names.size(); ++r) ss.SetText(1, r, names[r - 1]);
      if (mode == -1) w.Txt11 = "*";
      // Zero tells the caller that the list was filled.
      err = 0;
    };
  }

  static Shown capture(M001F& w) {
    Shown s;
    s.title = w.windowTitle();
    s.text = w.ImText(0).Text();
    s.textShown = !w.ImText(0).isHidden();
    s.tablesShown = !w.SS(0).isHidden();
    s.cancelShown = !w.VSEBtn(1).isHidden();
    s.numberShown = !w.ImNumber(0).isHidden();
    s.labelsShown = !w.Label(0).isHidden() && !w.Label(1).isHidden();
    s.number = w.ImNumber(0).value();
    s.label1 = w.Label(1).text();
    s.operationMode = w.SS(0).sheet().operationMode();
    // Column 1 of each row, from 1 to MaxRows, in row order.
    for (int r = 1; r <= w.SS(0).sheet().MaxRows(); ++r) s.tables << w.SS(0).sheet().GetText(1, r);
    s.locked3to5 = true;
    for (int c = 3; c <= 5; ++c) {
      // Sheet columns are numbered from 1 and view columns from 0, hence c - 1.
      s.locked3to5 = s.locked3to5 && w.SS(0).itemDelegateForColumn(c - 1) != nullptr;
    }
    return s;
  }

  // The operation's grid with one row holding `text` in column 1, and its empty last row.
  ui::Sheet& row(int ind, const QString& text) {
    // Operations 30 and above share page 3, where the operation's option button picks the grid;
    // lower ones are pages of their own.
    g().panel.Lab0 = ind >= 30 ? 3 : ind;
    if (ind >= 30) f->Option(ind).setChecked(true);
    // A grid that already exists is reused, so a second call for the same operation overwrites row
    // 1 of the same sheet.
    ui::Sheet& ss = f->hasSS(ind) ? f->SS(ind).sheet() : f->loadSS(ind).sheet();
    ss.setMaxCols(7);
    // Two rows: the file in row 1 and the empty last row.
    ss.setMaxRows(2);
    ss.SetText(1, 1, text);
    // A look without a column and row works from the active cell, as the first test's outputs of 1
    // and 1 show.
    ss.setActiveCell(1, 1);
    return ss;
  }

  QString look(int mode = 0, qint32 column = -1, qint32 row = -1) {
    // Starts as "before" so a test can tell whether m000txt wrote the picked tables.
    QString picked = "before";
    m000txt(mode, picked, column, row);
    return picked;
  }

  // The sample's update archive 0013.lzh (0013.mdb and Mainte.txt), under another name when
  // asked.
  QString updateArchive(const QString& name = "0013.lzh") {
    const QString built = sample::buildUpdateArchive(path("src"), path("work"), testPassword("B"));
    if (name == "0013.lzh") return built;
    // EXPECT rather than ASSERT, because ASSERT cannot return a value from this helper.
    EXPECT_TRUE(QFile::rename(built, path("src/" + name)));
    return path("src/" + name);
  }

  QString archiveOf(const QString& name, const std::vector<QString>& files) {
    const QString archive = path("src/" + name);
    // Files are added one by one, in the order given.
    for (const QString& file : files) lha::addFile(archive, file);
    return archive;
  }

  QString dataFile(const QString& name) {
    const QString file = path("work/" + name);
    // Each data file gets the update file's tables, so its list is kUpdateTables.
    sample::createUpdateFile(file, testPassword("B"));
    return file;
  }

  QString textFile(const QString& name, const QStringList& lines) {
    const QString file = path("work/" + name);
    EXPECT_TRUE(os::writeCp932Lines(file, lines));
    return file;
  }

  // Nothing a look extracted is left in the work folder.
  QStringList workFolderLeft() const {
    // Counts hidden entries too, so an extraction folder left behind with a dotted name still
    // fails the check.
    return QDir(path("Temp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QStringList boxTexts() const {
    QStringList out;
    for (const ui::Box& b : boxes) out << b.text;
    return out;
  }

  struct Listed {
    QString file;
    int mode;
    bool existed;
  };

  M000F* f = nullptr;
  std::vector<Shown> shown;
  std::vector<Listed> listed;
  // Answers the information window. When it is empty the window is rejected.
  std::function<int(M001F&)> onShow;
};

// Ends every line with CR LF, the last one included: {"a", "b"} gives "a\r\nb\r\n".
QString crlf(const QStringList& lines) {
  QString out;
  for (const QString& line : lines) out += line + "\r\n";
  return out;
}

TEST_F(ViewerTest, ADifferentialRowShowsTheArchivesInformationText) {
  // Spaces around the path are part of the cell text. The look still finds the archive.
  ui::Sheet& ss = row(0, "  " + updateArchive() + " ");
  qint32 column = -1;
  qint32 r = -1;
  QString picked = "before";
  m000txt(0, picked, column, r);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(r, 1);
  // Showing information picks nothing, so picked keeps the value it came with.
  EXPECT_EQ(picked, "before");
  ASSERT_EQ(shown.size(), 1u);
  const Shown& s = shown[0];
  EXPECT_EQ(s.title, "差分情報");
  EXPECT_TRUE(s.text.startsWith("差分ﾃﾞｰﾀ 0013\r\n作成日 2024/06/01\r\n\r\nT110_202404_0000001 "))
      << s.text.toStdString();
  EXPECT_TRUE(s.text.endsWith("\r\n"));
  EXPECT_TRUE(s.textShown);
  EXPECT_FALSE(s.tablesShown || s.cancelShown || s.numberShown || s.labelsShown);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(workFolderLeft(), QStringList());

  // An empty row shows nothing.
  ss.setActiveCell(1, 2);
  // Row 2 is the grid's empty last row.
  look();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerTest, ARestoreRowShowsTheBackupIndex) {
  const QStringList index = {"0000  /data/vq標準.mdb", "0001  /data/vqﾕｰｻﾞｰ.mdb"};
  // The archive holds the index VqBack.Txt and a data file named as its entry 0000.
  row(31, archiveOf("VqBackup01.lzh", {textFile("VqBack.Txt", index), dataFile("0000")}));
  look();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "ﾊﾞｯｸｱｯﾌﾟ情報");
  // The window text is the index, with CR LF after each line.
  EXPECT_EQ(shown[0].text, crlf(index));
}

TEST_F(ViewerTest, AMissingOrDamagedArchiveAndAMissingInformationFileAreTold) {
  QFile junk(path("src/junk.lzh"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is no archive");
  junk.close();
  struct Case {
    QString archive;
    QString text;
  };
  // An archive without an information file, a file that is no archive, and a path where nothing
  // exists.
  const std::vector<Case> cases = {
      {archiveOf("0014.lzh", {dataFile("0014.mdb")}), "情報ﾌｧｲﾙはありません。"},
      {path("src/junk.lzh"), "LHa圧縮ﾌｧｲﾙの解凍に失敗しました。"},
      {path("src/none.lzh"), "LHa圧縮ﾌｧｲﾙの解凍に失敗しました。"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so each one must show exactly one box.
    boxes.clear();
    row(0, c.archive);
    look();
    ASSERT_EQ(boxes.size(), 1u) << c.archive.toStdString();
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, "確認[VQM]");
    EXPECT_EQ(boxes[0].style, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton);
  }
  // One beep for each of the three boxes.
  EXPECT_EQ(beeps(), 3);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(workFolderLeft(), QStringList());
}

TEST_F(ViewerTest, ADeletionRowShowsADataFilesTablesOrAnArchivesText) {
  row(32, dataFile("old.mdb"));
  look();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "ﾌｧｲﾙ情報");
  EXPECT_EQ(shown[0].tables, kUpdateTables);
  EXPECT_FALSE(shown[0].textShown || shown[0].cancelShown || shown[0].numberShown);
  EXPECT_TRUE(shown[0].tablesShown);
  EXPECT_TRUE(shown[0].locked3to5);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].mode, 32);

  // Uppercase .LZH still counts as an archive.
  row(32, updateArchive("0013.LZH"));
  look();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "差分情報");
  EXPECT_TRUE(shown[1].text.startsWith("差分ﾃﾞｰﾀ 0013"));

  // Any other name shows nothing.
  row(32, textFile("notes.txt", {"x"}));
  look();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerTest, AUnitPriceRowHoldingAnArchiveListsTheDataFileOfItsName) {
  // The data file is looked up by the archive's base name: "2024年度基礎単価.LZH" gives
  // "2024年度基礎単価.mdb".
  const QString archive = archiveOf("2024年度基礎単価.LZH", {dataFile("2024年度基礎単価.mdb")});
  row(2, archive);
  look();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].existed);
  // Extracted into a folder of its own under Temp, which the look removes afterwards.
  EXPECT_TRUE(listed[0].file.startsWith(path("Temp/m000txt-"))) << listed[0].file.toStdString();
  EXPECT_TRUE(listed[0].file.endsWith("/2024年度基礎単価.mdb"));
  EXPECT_EQ(listed[0].mode, 2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "ﾌｧｲﾙ情報");
  EXPECT_EQ(shown[0].tables, kUpdateTables);
  EXPECT_EQ(workFolderLeft(), QStringList());

  // Without that entry the data file is missing in the work folder, where it would have been
  // extracted: the user's information button says so.
  row(2, archiveOf("2025年度基礎単価.lzh", {dataFile("other.mdb")}));
  QTest::mouseClick(&f->VSEBtn(21), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + path("Temp/2025年度基礎単価.mdb") + "] はありません。");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(workFolderLeft(), QStringList());

  // A data file that is not there.
  boxes.clear();
  row(1, path("gone.mdb"));
  look();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + path("gone.mdb") + "] はありません。");
}

TEST_F(ViewerTest, PickingTablesOfADifferentialArchiveReadsTheDataFileOfItsNumber) {
  // The data file comes from the archive's leading number: "0013追加分.lzh" gives 0013.mdb.
  ui::Sheet& ss = row(0, updateArchive("0013追加分.lzh"));
  onShow = [](M001F& w) {
    // Rows 2 and 5 are T120_2024_001 and T126. The picked result joins them with a space.
    w.SS(0).sheet().setRowSelected(2, true);
    w.SS(0).sheet().setRowSelected(5, true);
    w.ok();
    return int(QDialog::Accepted);
  };
  // Mode 1 picks tables. Column 2 and row 1 point at the archive's row.
  EXPECT_EQ(look(1, 2, 1), "T120_2024_001 T126");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].mode, -1);
  EXPECT_TRUE(listed[0].file.endsWith("/0013.mdb"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "ﾃｰﾌﾞﾙ選択");
  EXPECT_EQ(shown[0].operationMode, ui::OperationExtended);
  EXPECT_TRUE(shown[0].cancelShown);
  EXPECT_FALSE(shown[0].numberShown);

  // Cancelled, nothing is picked; an installed data file in column 4 is read as it is.
  ss.SetText(4, 1, dataFile("vq標準.mdb"));
  onShow = [](M001F& w) {
    w.SS(0).sheet().setRowSelected(1, true);
    w.cancel();
    return int(QDialog::Rejected);
  };
  // A cancel gives an empty result, even with a row selected.
  EXPECT_EQ(look(1, 5, 1), "");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].file, path("work/vq標準.mdb"));
}

TEST_F(ViewerTest, UpdateInformationShowsTheAppliedNumberAndReadsItBackAfterwards) {
  ProcessState& s = g();
  // The number shown is read from the panel's caption: "0012" gives 12.
  s.panel.Label(1).setCaption("0012");
  row(34, dataFile("vq標準.mdb"));
  // With no last number saved, the caption reads "0000" after the window closes.
  SaveSetting(regApp(), "Mainte", "Mainte.LastNo", "");
  look();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "差分更新情報");
  EXPECT_EQ(shown[0].number, 12);
  EXPECT_EQ(shown[0].label1, "0012");
  EXPECT_TRUE(shown[0].numberShown && shown[0].cancelShown);
  EXPECT_EQ(s.panel.Label(1).Caption(), "0000");

  // The number set for the user is no change of the user's: OK asks nothing.
  onShow = [](M001F& w) {
    w.ok();
    return w.result();
  };
  // On OK the caption is read back from the setting, here "0015".
  SaveSetting(regApp(), "Mainte", "Mainte.LastNo", "0015");
  look();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(s.panel.Label(1).Caption(), "0015");
}

TEST_F(ViewerTest, OperationsWithoutAViewAreWarnedAbout) {
  row(6, updateArchive());
  look();
  row(1, dataFile("vq標準.mdb"));
  // Mode 1 picks tables. Column 2 and row 1 point at the data file's row.
  look(1, 2, 1);
  // Operation 6 with an archive and operation 1 in pick mode each raise one warning.
  EXPECT_EQ(boxTexts(), QStringList({"予期しない select 文です。[vqmm000] 50 (m000txt) ind = 6",
                                     "予期しない select 文です。[vqmm000] 51 (m000txt) ind = 1"}));
  // After warning, picking goes on with the file as it is.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].file, path("work/vq標準.mdb"));
}

TEST_F(ViewerTest, WithoutAReplacementTheInformationScreensFillTheTableList) {
  // The real information screens fill the list. They need the passwords file and a standard data
  // file, which holds T116.
  g().callees.m001get = nullptr;
  ASSERT_NO_FATAL_FAILURE(writePasswords(appPath()));
  const QString file = path("work/vq標準.mdb");
  sample::createStandardFile(file, testPassword("B"));
  row(34, file);
  look();
  EXPECT_TRUE(boxes.empty()) << boxTexts().join('\n').toStdString();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].tables.contains("T116"));
}

TEST_F(ViewerTest, OkOffersToSaveAChangedUpdateNumber) {
  M001F w;
  // As the user leaves it: typing in the box is the information screens' own test.
  w.ImNumber(0).setValue(5);
  w.Lab7 = kChangedApplied;
  // Cancel keeps the window open (Rejected). No closes it without saving.
  answers = {ui::vbCancel, ui::vbNo};
  w.ok();
  EXPECT_EQ(w.result(), QDialog::Rejected);
  w.ok();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(boxTexts(), QStringList({"変更を保存しますか？", "変更を保存しますか？"}));
  EXPECT_EQ(boxes[0].style, ui::vbYesNoCancel);
  EXPECT_EQ(boxes[0].title, "確認");

  answers = {ui::vbYes};
  w.ok();
  // Yes saves the number padded to four digits: 5 gives "0005".
  EXPECT_EQ(GetSetting(regApp(), "Mainte", "Mainte.LastNo"), "0005");
}

}  // namespace
