// The data-file kind check, the table list and the information window with its save, on
// small data files built by the sample's builders, driven offscreen by Qt Test input.

#include "screens/m001f.h"

#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "sample/databases.h"
#include "sample/tables.h"
#include "support/db_fixture.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"
#include "ui/grid.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>

#include <memory>

namespace {

using vqm::g;
using vqm::M001F;
using vqmtest::testPassword;

const QString kDesc = QStringLiteral("Description");

// A table of a data file and its Description (none when null).
struct Table {
  QString name;
  QString description;
};

class InfoTest : public vqmtest::VqmTest {
 protected:
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  void SetUp() override {
    VqmTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(vqmtest::writePasswords(appPath()));
    g().strProName = QStringLiteral("ハルヴェン");
    g().strLogDir = path("log");
    QDir().mkpath(g().strLogDir);
  }

  // A data file whose table "Data" (named dataName; none when empty) holds the keys.
  QString dataFile(const QString& name, const QString& letter, const QStringList& keys,
                   const std::vector<Table>& tables = {},
                   const QString& dataName = QStringLiteral("Data")) {
    std::vector<db::TableDef> defs;
    if (!dataName.isEmpty()) {
      db::TableDef data = sample::dataTableDef();
      data.name = dataName;
      defs.push_back(data);
    }
    for (const Table& t : tables) {
      db::TableDef def = sample::keyedTableDef(t.name);
      if (!t.description.isNull()) def.properties.push_back({kDesc, t.description});
      defs.push_back(def);
    }
    const QString file = path(name);
    sample::createDatabase(file, testPassword(letter), defs);
    std::vector<QVariantList> rows;
    for (const QString& key : keys) rows.push_back({key, QString(), 22, QString()});
    if (!rows.empty()) sample::addRowsTo(file, testPassword(letter), dataName, rows);
    return file;
  }

  // The result of the kind check of a file opened as `kind`.
  qint32 check(const QString& file, int kind) {
    int err = 0;
    QString msg;
    vqm::dbopen(file, kind, true, err, false, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    qint32 result = 0;
    vqm::m001chk(kind, result, false, msg);
    vqm::dbclose(kind, err, false, msg);
    return result;
  }

  struct Listed {
    int err = 0;
    QString msg;
    QStringList rows;  // the list's cells of each row, "|"-joined
  };

  Listed list(const QString& file, int mode) {
    window = std::make_unique<M001F>();
    Listed l;
    vqm::m001get(*window, file, mode, l.err, true, l.msg);
    const ui::Sheet& ss = window->SS(0).sheet();
    for (int r = 1; r <= ss.MaxRows(); ++r) {
      QStringList cells;
      for (int c = 1; c <= ss.MaxCols(); ++c) cells << ss.GetText(c, r);
      l.rows << cells.join('|');
    }
    return l;
  }

  // Each table's Description in the file now ("-" when it has none).
  QStringList descriptions(const QString& file, const QString& letter) {
    db::Workspace ws;
    db::Database d = ws.openDatabase(file, false, true, testPassword(letter));
    QStringList out;
    for (const QString& t : d.tableNames()) {
      if ((d.tableAttributes(t) & db::kAttrSystem) != 0) continue;
      out << t + "=" + (d.hasProperty(t, "", kDesc) ? d.property(t, "", kDesc).toString() : "-");
    }
    ws.close();
    return out;
  }

  QStringList boxTexts() const {
    QStringList texts;
    for (const ui::Box& b : boxes) texts << b.text;
    return texts;
  }

  QStringList textLog() const {
    QStringList lines;
    const QDir dir(g().strLogDir);
    for (const QString& name : dir.entryList({"VQS*.log"}, QDir::Files)) {
      for (const QString& line : vqmtest::readLogLines(dir.filePath(name))) {
        lines << line.section(',', 1);
      }
    }
    return lines;
  }

  // The window as the main window shows it for the update information of the file.
  M001F& showUpdateInformation(const QString& file, int applied) {
    window = std::make_unique<M001F>();
    M001F& w = *window;
    w.ImText(0).setVisible(false);
    {
      const QSignalBlocker quiet(w.ImNumber(0));
      w.ImNumber(0).setValue(applied);
    }
    int err = 0;
    QString msg;
    vqm::m001get(w, file, 34, err, true, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    activate(w);
    return w;
  }

  void activate(M001F& w) {
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  }

  // Types into the update-number cell of a row as a user does, and commits it with Enter.
  void typeNumber(M001F& w, int row, const QString& text, bool enter = true) {
    ui::Grid& grid = w.SS(0);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row - 1, 2));
    // The first key opens the editor and lands in it; the rest go to the editor.
    QTest::keyClicks(&grid, text.left(1));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid) << "no editor opened";
    QTest::keyClicks(editor, text.mid(1));
    if (!enter) return;
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over from the event loop.
    QApplication::processEvents();
  }

  void typeApplied(M001F& w, const QString& text) {
    QSpinBox& box = w.ImNumber(0);
    box.setFocus();
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(&box, text);
  }

  void clickOk(M001F& w) { QTest::mouseClick(&w.VSEBtn(0), Qt::LeftButton); }

  std::unique_ptr<M001F> window;
};

TEST_F(InfoTest, TheKindCheckFindsTheMarkersOfEachKind) {
  struct Case {
    const char* what;
    int kind;
    QStringList keys;
    qint32 result;
  };
  const QString base = "基礎_202404_0000001";
  const Case cases[] = {
      {"standard marker", 11, {"基本_標準"}, 0},
      {"added names", 11, {"基礎追加名称"}, 0},
      {"standard base-price set", 11, {base + "_標準"}, 0},
      {"standard rental set", 11, {"損料_2024_001_標準"}, 0},
      {"a blank among the digits is passed over",
       11,
       {"基礎_2024 4_0000001_標準", "基礎_202404_0000002_標準"},
       0},
      {"... and alone decides nothing", 11, {"基礎_2024 4_0000001_標準"}, 11},
      {"a key without separator ends the base-price scan",
       11,
       {"基礎_2024040000001_標準", base + "_標準"},
       11},
      {"... and the rental scan decides", 11, {"基礎_2024040000001_標準", "損料_2024_001_標準"}, 0},
      {"user sets of the standard suffix", 12, {base + "_標準", base + "_ﾕｰｻﾞｰ"}, 12},
      {"user marker", 12, {"基本_ﾕｰｻﾞｰ"}, 0},
      {"user export marker", 12, {"書出_基礎単価_ﾕｰｻﾞｰ"}, 0},
      {"user set", 12, {"損料_2024_001_ﾕｰｻﾞｰ"}, 0},
      {"user marker is no standard", 11, {"基本_ﾕｰｻﾞｰ"}, 11},
      {"design document", 10, {"設計書"}, 0},
      {"learning file is no design document", 10, {"学習"}, 10},
      {"learning", 13, {"学習"}, 0},
      {"other", 14, {"その他"}, 0},
      {"link", 15, {"基本_差分"}, 0},
      {"maintenance data needs no marker", 20, {}, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString letter = vqm::pwdLetter(c.kind);
    const QString file = dataFile(QString("k%1.mdb").arg(++n), letter, c.keys);
    EXPECT_EQ(check(file, c.kind), c.result) << c.what;
    EXPECT_TRUE(g().rsSlot[vqm::slotScratch].isSet()) << c.what;
  }

  // Without a table "Data" (a table "data" is another), only kind 20 passes.
  const QString none = dataFile("none.mdb", "B", {}, {{"T114", "0012"}}, "");
  EXPECT_EQ(check(none, 11), -1);
  const QString lower = dataFile("lower.mdb", "D", {"学習"}, {}, "data");
  EXPECT_EQ(check(lower, 13), -1);
  const QString maintenance = dataFile("m.mdb", "N", {}, {}, "");
  EXPECT_EQ(check(maintenance, 20), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(InfoTest, TheTableListShowsTitlesAndUpdateNumbersOfTheTablesTheModeLists) {
  const std::vector<Table> tables = {
      {"Lock", "0000      0000 ﾛｯｸ"},  {"T114", "0012      0001 品目"},
      {"T116", "0011      0001 明細"}, {"T150", "0003      0001 ﾘﾝｸ"},
      {"T181", "0004      0001 特殊"}, {"T190", QString()},
  };
  const QString standard = dataFile("vq標準.mdb", "B", {"基本_標準"}, tables);

  Listed l = list(standard, 1);
  EXPECT_EQ(l.err, 0);
  EXPECT_EQ(l.rows, QStringList({"T114|品目|0012", "T116|明細|0011", "T190||"}));
  EXPECT_EQ(window->Lab10, 11);
  EXPECT_EQ(window->Txt10, standard);
  EXPECT_EQ(window->Txt11, "");
  EXPECT_EQ(window->SS(0).sheet().GetText(3, 0), "標準 更新番号");
  EXPECT_FALSE(g().dbSlot[11].isOpen());

  // The update information also lists the link tables.
  l = list(standard, 34);
  EXPECT_EQ(l.rows, QStringList({"T114|品目|0012", "T116|明細|0011", "T150|ﾘﾝｸ|0003",
                                 "T181|特殊|0004", "T190||"}));

  // A user file: the standard password is refused, the user's opens; names and titles only,
  // and a unit-price revision looks at its detail tables only.
  const QString user = dataFile("vqﾕｰｻﾞｰ.mdb", "C", {"基本_ﾕｰｻﾞｰ"},
                                {{"T214", "0012      0001 品目"}, {"T216", "0012      0001 明細"}});
  l = list(user, 2);
  EXPECT_EQ(l.err, 0);
  EXPECT_EQ(window->Lab10, 12);
  EXPECT_EQ(l.rows, QStringList({"T214|品目", "T216|明細"}));
  g().panel.Lab0 = 2;
  EXPECT_EQ(list(user, 2).rows, QStringList({"T216|明細"}));

  // Picking tables: a maintenance data file opens at once as kind 20, a design document after
  // the maintenance password was refused.
  const QString maintenance = dataFile("m.mdb", "N", {}, {{"T114", "0007      0001 品目"}}, "");
  l = list(maintenance, -1);
  EXPECT_EQ(window->Lab10, 20);
  EXPECT_EQ(window->Txt11, "*");
  EXPECT_EQ(l.rows, QStringList({"T114|品目|0007"}));
  const QString design = dataFile("d.mdb", "A", {"設計書"}, {{"T500", "0001      0001 設計"}});
  l = list(design, -1);
  EXPECT_EQ(window->Lab10, 10);
  EXPECT_EQ(l.rows, QStringList({"T500|設計"}));

  // A link file keeps the numbers' column but hides it.
  const QString link = dataFile("l.mdb", "L", {"基本_差分"}, {{"T001", "0002      0001 ﾘﾝｸ"}});
  l = list(link, 32);
  EXPECT_EQ(window->Lab10, 15);
  EXPECT_TRUE(window->SS(0).isColumnHidden(2));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(InfoTest, AFileOfAnotherKindOrOneThatDoesNotOpenIsRefusedWithABoxAndALogLine) {
  const QString user = dataFile("u.mdb", "C", {"基本_ﾕｰｻﾞｰ"}, {{"T214", "0012      0001 品目"}});
  Listed l = list(user, 1);
  EXPECT_EQ(l.err, -1);
  const QString wrong = "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + user +
                        "] はハルヴェンの標準ﾃﾞｰﾀﾌｧｲﾙではありません。ハルヴェンの標準ﾃﾞｰﾀﾌｧｲﾙを選択"
                        "して下さい。";
  EXPECT_EQ(l.msg, wrong);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(boxes[0].style, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton);
  EXPECT_EQ(beeps(), 1);
  // Nothing of the refused file reaches the window.
  EXPECT_EQ(window->Txt10, "");
  EXPECT_EQ(window->SS(0).sheet().MaxRows(), 500);

  // The standard password, but the markers of a user file: closed again after the check.
  const QString marked = dataFile("s.mdb", "B", {"基本_ﾕｰｻﾞｰ"});
  l = list(marked, 2);
  EXPECT_EQ(l.err, -1);
  EXPECT_TRUE(l.msg.contains("ハルヴェンの標準ﾃﾞｰﾀまたはﾕｰｻﾞｰﾃﾞｰﾀﾌｧｲﾙではありません。"));
  EXPECT_FALSE(g().dbSlot[11].isOpen());

  // A missing file, and a damaged one.
  l = list(path("gone.mdb"), 34);
  EXPECT_EQ(l.err, -2);
  EXPECT_TRUE(l.msg.startsWith("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + path("gone.mdb") + "] のｵｰﾌﾟﾝに失敗しました。\r"))
      << l.msg.toStdString();
  EXPECT_GT(l.msg.section('\r', 1).size(), 0);
  const QString damaged = dataFile("bad.mdb", "B", {"基本_標準"}, {{"T114", "0012"}});
  dbtest::damagePage(damaged, 0);
  l = list(damaged, 34);
  EXPECT_LT(l.err, 0);
  EXPECT_EQ(boxes.size(), 4u);
  EXPECT_EQ(textLog().size(), 4);
  EXPECT_EQ(textLog()[0], "[差分情報]　" + wrong);

  // An empty path empties the list and leaves err alone; an unknown mode is warned about.
  window = std::make_unique<M001F>();
  int err = 77;
  QString msg;
  vqm::m001get(*window, "", 34, err, true, msg);
  EXPECT_EQ(err, 77);
  EXPECT_EQ(window->SS(0).sheet().MaxRows(), 0);
  err = 0;
  vqm::m001get(*window, user, 5, err, true, msg);
  EXPECT_EQ(boxTexts().last(), "予期しない select 文です。[vqmm001] 2 (m001get) mode = 5");
  EXPECT_EQ(err, 0);
}

TEST_F(InfoTest, SavingWritesTheAppliedNumberAndEveryListedTablesNumberAsTyped) {
  const QString file = dataFile("vq標準.mdb", "B", {"基本_標準"},
                                {{"T114", "0012      0001 品目"},
                                 {"T116", "0011      0001 明細"},
                                 {"T119", "12"},
                                 {"T150", "0003      0001 ﾘﾝｸ"},
                                 {"T190", QString()}});
  M001F& w = showUpdateInformation(file, 12);
  // Values the window was given are no edits of the user's.
  EXPECT_EQ(w.Lab7, 0);
  // The caption of the number reads on one line.
  EXPECT_GE(w.Label(0).width(), w.Label(0).fontMetrics().horizontalAdvance(w.Label(0).text()));

  typeApplied(w, "13");
  EXPECT_EQ(w.ImNumber(0).value(), 13);
  EXPECT_EQ(w.Lab7, vqm::kChangedApplied);
  // Only digits, at most four: "-" and letters are refused.
  ASSERT_NO_FATAL_FAILURE(typeNumber(w, 2, "5x-"));
  ASSERT_NO_FATAL_FAILURE(typeNumber(w, 4, "123456"));
  EXPECT_EQ(w.SS(0).sheet().GetText(3, 2), "5");
  EXPECT_EQ(w.SS(0).sheet().GetText(3, 4), "1234");
  EXPECT_EQ(w.Lab7, vqm::kChangedApplied | vqm::kChangedTables);

  answers = {ui::vbYes};
  clickOk(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(g().strMainte[3], "0013");
  EXPECT_EQ(vqm::GetSetting(vqm::regApp(), "Mainte", "Mainte.LastNo"), "0013");
  // Every listed row is written, the unchanged ones with their own numbers; a short
  // Description keeps its length; a table without one is told about and passed.
  EXPECT_EQ(descriptions(file, "B"),
            QStringList({"Data=-", "T114=0012      0001 品目", "T116=0005      0001 明細",
                         "T119=00", "T150=1234      0001 ﾘﾝｸ", "T190=-"}));
  EXPECT_EQ(boxTexts(),
            QStringList({"変更を保存しますか？", "更新情報の保存に失敗しました。 ﾃｰﾌﾞﾙ名=T190"}));
  EXPECT_EQ(boxes[1].title, "確認[VQM]");
}

TEST_F(InfoTest, NoSavesNothingAndCancelKeepsTheWindowOpenWithTheEdits) {
  const QString file =
      dataFile("vq標準.mdb", "B", {"基本_標準"}, {{"T114", "0012      0001 品目"}});
  const QStringList before = descriptions(file, "B");
  M001F& w = showUpdateInformation(file, 12);
  // A cell still being edited when OK is clicked counts.
  ASSERT_NO_FATAL_FAILURE(typeNumber(w, 1, "9", false));

  answers = {ui::vbCancel};
  clickOk(w);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.SS(0).sheet().GetText(3, 1), "9");
  answers = {ui::vbNo};
  clickOk(w);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(descriptions(file, "B"), before);
  EXPECT_EQ(vqm::GetSetting(vqm::regApp(), "Mainte", "Mainte.LastNo"), "");

  // Untouched, OK asks nothing; closing the window is a cancel.
  M001F& again = showUpdateInformation(file, 12);
  clickOk(again);
  EXPECT_EQ(boxes.size(), 2u);
  M001F& closed = showUpdateInformation(file, 12);
  typeApplied(closed, "8");
  closed.close();
  EXPECT_EQ(closed.result(), QDialog::Rejected);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(descriptions(file, "B"), before);
}

TEST_F(InfoTest, ASaveThatCannotReachItsFileOrItsTablesSaysSoAndKeepsTheRest) {
  const QString file = dataFile("vq標準.mdb", "B", {"基本_標準"},
                                {{"T114", "0012      0001 品目"}, {"T116", "0011      0001 明細"}});
  M001F& w = showUpdateInformation(file, 12);
  ASSERT_NO_FATAL_FAILURE(typeNumber(w, 2, "20"));
  // Another program removes a listed table meanwhile.
  {
    db::Workspace ws;
    ws.openDatabase(file, false, false, testPassword("B")).deleteTable("T114");
    ws.close();
  }
  answers = {ui::vbYes};
  clickOk(w);
  EXPECT_EQ(boxTexts().last(), "更新情報の保存に失敗しました。 ﾃｰﾌﾞﾙ名=T114");
  EXPECT_EQ(descriptions(file, "B"), QStringList({"Data=-", "T116=0020      0001 明細"}));

  // The file no longer opens: nothing is saved and the box says which file.
  QFile::remove(file);
  M001F& gone = *window;
  gone.Txt10 = file;
  boxes.clear();
  gone.Lab7 = vqm::kChangedTables;
  vqm::m001put(gone);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + file + "] のｵｰﾌﾟﾝに失敗しました。\r"));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(textLog().last(), "[差分情報]　" + boxes[0].text);
}

TEST_F(InfoTest, PickingTablesReturnsTheSelectedNamesInRowOrderAndNeverAsksToSave) {
  const QString file = dataFile("m.mdb", "N", {},
                                {{"T101", "0001"},
                                 {"T102", "0001"},
                                 {"T103", "0001"},
                                 {"T104", "0001"},
                                 {"T105", "0001"},
                                 {"T106", "0001"}},
                                "");
  for (const QList<int>& picked : {QList<int>{6, 2, 5}, QList<int>{}}) {
    window = std::make_unique<M001F>();
    M001F& w = *window;
    w.SS(0).sheet().setOperationMode(ui::OperationExtended);
    int err = 0;
    QString msg;
    vqm::m001get(w, file, -1, err, true, msg);
    activate(w);
    for (int row : picked) w.SS(0).sheet().setRowSelected(row, true);
    w.Lab7 = vqm::kChangedTables;
    clickOk(w);
    EXPECT_EQ(w.Txt11, picked.isEmpty() ? "" : "T102 T105 T106");
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(boxes.empty());

  // Cancel, Esc or the close box pick nothing.
  for (int way = 0; way < 3; ++way) {
    window = std::make_unique<M001F>();
    M001F& w = *window;
    int err = 0;
    QString msg;
    vqm::m001get(w, file, -1, err, true, msg);
    activate(w);
    w.SS(0).sheet().setRowSelected(1, true);
    if (way == 0) QTest::mouseClick(&w.VSEBtn(1), Qt::LeftButton);
    if (way == 1) QTest::keyClick(&w, Qt::Key_Escape);
    if (way == 2) w.close();
    EXPECT_EQ(w.Txt11, "") << way;
    EXPECT_FALSE(w.isVisible()) << way;
  }
}

}  // namespace
