// Moving data sets between the candidates and the settings of the system-settings screen, and
// the limit check, on the screen as data (the window is not needed for either).

#include "common/state.h"
#include "support/vqm_test.h"
#include "syssettings/m002.h"

#include <QStringList>

#include <memory>

namespace {

using vqm::g;
using vqm::kBaseTab;
using vqm::kRentalTab;
using vqm::M002Screen;

// Line break used by the limit message.
const QString kCR = QStringLiteral("\r");
// The style every refusal box is expected to have.
constexpr int kRefusalStyle = ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton;

class ScreenRows : public vqmtest::VqmTest {
 protected:
  // A data set named `name`: its table ID and file are derived from the name, so that the
  // three texts of a row can be checked to travel together.
  static QStringList row(const QString& name) {
    // The ID and file are built from the name, so names() can tell whether a row's three texts
    // moved together.
    return {name, QStringLiteral("T110_") + name, QStringLiteral("/data/") + name + ".mdb"};
  }

  // Candidates hold name, ID and file in columns 1 to 3 and are put in multi mode so rows can be
  // marked.
  void candidates(int tab, const QStringList& names) {
    ui::Sheet& c = screen().grids.SS[tab];
    c.setMaxRows(static_cast<int>(names.size()));
    for (int r = 1; r <= c.MaxRows(); ++r) {
      const QStringList texts = row(names[r - 1]);
      for (int col = 1; col <= 3; ++col) c.SetText(col, r, texts[col - 1]);
    }
    c.setOperationMode(ui::OperationMulti);
  }

  // The first `locked` rows came from the stored settings.
  void settings(int tab, const QStringList& names, int locked = 0) {
    // Settings rows hold the texts in columns 2 to 4, column 1 being the "開く" tick; rows up to
    // `locked` are marked as stored through setLocked.
    ui::Sheet& s = screen().grids.SS0[tab];
    s.setMaxRows(static_cast<int>(names.size()));
    for (int r = 1; r <= s.MaxRows(); ++r) {
      const QStringList texts = row(names[r - 1]);
      for (int col = 1; col <= 3; ++col) s.SetText(col + 1, r, texts[col - 1]);
      vqm::setLocked(screen(), tab, r, r <= locked);
    }
  }

  void mark(ui::Sheet& sheet, std::initializer_list<int> rows) {
    for (const int r : rows) sheet.setRowSelected(r, true);
  }
  void markSettings(int tab, std::initializer_list<int> rows) {
    // Marks on the settings grid need multi mode, which also makes it a multi-row selection even
    // when no row is given.
    screen().grids.SS0[tab].setOperationMode(ui::OperationMulti);
    mark(screen().grids.SS0[tab], rows);
  }

  // The names of a grid's rows, with "*" behind a locked settings row; every row's ID and
  // file must belong to its name, and a settings row's "開く" is clear.
  QStringList names(const ui::Sheet& sheet, int tab = -1) const {
    // Candidates keep the name in column 1, settings in column 2; a negative tab means a
    // candidates grid.
    const int first = tab < 0 ? 1 : 2;
    QStringList out;
    for (int r = 1; r <= sheet.MaxRows(); ++r) {
      const QString name = sheet.GetText(first, r);
      const QStringList texts{name, sheet.GetText(first + 1, r), sheet.GetText(first + 2, r)};
      // A nameless row must be empty in all three columns.
      const QStringList expected = name.isEmpty() ? QStringList{"", "", ""} : row(name);
      EXPECT_EQ(texts, expected) << r;
      if (tab >= 0) {
        // Moved rows must arrive with the "開く" column empty.
        EXPECT_EQ(sheet.GetText(1, r), QString()) << r;
      }
      out << name + (tab >= 0 && vqm::isLocked(screen(), tab, r) ? "*" : "");
    }
    return out;
  }
  QStringList candidateNames(int tab = kBaseTab) const { return names(screen().grids.SS[tab]); }
  QStringList settingNames(int tab = kBaseTab) const { return names(screen().grids.SS0[tab], tab); }

  // Settings grids are left in plain selection, nothing marked.
  void expectPlain(int tab = kBaseTab) const {
    const ui::Sheet& s = screen().grids.SS0[tab];
    // nextSelectedRow(0) returning -1 means no row is marked.
    EXPECT_EQ(s.operationMode(), ui::OperationNormal);
    EXPECT_EQ(s.nextSelectedRow(0), -1);
  }

  void expectRefusal(const char* text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(text));
    EXPECT_EQ(boxes[0].title, QStringLiteral("確認[VQM]"));
    EXPECT_EQ(boxes[0].style, kRefusalStyle);
    // Beeps are counted from beepBase, which fresh() takes, so beeps of earlier cases do not
    // count.
    EXPECT_EQ(beeps() - beepBase, 1);
  }

  void expectUnsetQuestion() {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("システム設定を解除します。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("確認"));
    EXPECT_EQ(boxes[0].style, ui::vbYesNo);
    EXPECT_EQ(beeps() - beepBase, 0);
  }

  // A new screen for the next case of a table.
  void fresh() {
    // Each case gets a new screen, so grids, locks and TanSS0 start empty.
    screen_ = std::make_unique<M002Screen>();
    boxes.clear();
    beepBase = beeps();
  }

  M002Screen& screen() { return *screen_; }
  const M002Screen& screen() const { return *screen_; }

  std::unique_ptr<M002Screen> screen_ = std::make_unique<M002Screen>();
  int beepBase = 0;
};

TEST_F(ScreenRows, MarkedCandidatesGoAfterTheLastSettingInTheirOrder) {
  candidates(kBaseTab, {"a", "b", "c", "d"});
  settings(kBaseTab, {"x", "y"}, 2);
  mark(screen().grids.SS[kBaseTab], {2, 4});
  // Action 3 moves the marked candidates "b" and "d" after the last setting, in grid order, and
  // removes them from the candidates.
  vqm::m002btn(screen(), 3, kBaseTab);
  EXPECT_EQ(candidateNames(), (QStringList{"a", "c"}));
  EXPECT_EQ(settingNames(), (QStringList{"x*", "y*", "b", "d"}));
  EXPECT_TRUE(boxes.empty());
  expectPlain();
  // The other tab is not touched.
  EXPECT_EQ(screen().grids.SS0[kRentalTab].MaxRows(), 0);
}

TEST_F(ScreenRows, OneMarkedSettingRowTakesTheCandidatesBeforeIt) {
  struct Case {
    const char* what;
    std::initializer_list<int> markedSettings;
    QStringList after;
  };
  // With exactly one settings row marked, the candidates go in before it; with several marked, or
  // multi mode with none marked, they go after the last row. In each case candidates 1 and 3 move
  // and "b" stays.
  const Case cases[] = {
      {"one marked row", {2}, {"x*", "a", "c", "y*", "z"}},
      {"several marked rows", {1, 3}, {"x*", "y*", "z", "a", "c"}},
      {"multi-row selection, none marked", {}, {"x*", "y*", "z", "a", "c"}},
  };
  for (const Case& c : cases) {
    fresh();
    candidates(kBaseTab, {"a", "b", "c"});
    settings(kBaseTab, {"x", "y", "z"}, 2);
    mark(screen().grids.SS[kBaseTab], {1, 3});
    markSettings(kBaseTab, c.markedSettings);
    vqm::m002btn(screen(), 3, kBaseTab);
    EXPECT_EQ(settingNames(), c.after) << c.what;
    EXPECT_EQ(candidateNames(), QStringList{"b"}) << c.what;
    expectPlain();
  }
}

TEST_F(ScreenRows, AFirstNamelessSettingRowIsFilledFirst) {
  candidates(kRentalTab, {"a", "b"});
  settings(kRentalTab, {"x", "", "y"});
  // Action 5 moves every candidate, marked or not.
  vqm::m002btn(screen(), 5, kRentalTab);
  // "a" fills the nameless row, "b" is put in before "y"; the grid grows by one a row.
  EXPECT_EQ(settingNames(kRentalTab), (QStringList{"x", "a", "b", "y", ""}));
}

TEST_F(ScreenRows, AllCandidatesGoAndTheGridIsEmptyAfterwards) {
  candidates(kBaseTab, {"a", "b", "c"});
  settings(kBaseTab, {"x"}, 1);
  vqm::m002btn(screen(), 5, kBaseTab);
  EXPECT_EQ(settingNames(), (QStringList{"x*", "a", "b", "c"}));
  EXPECT_EQ(screen().grids.SS[kBaseTab].MaxRows(), 0);
  EXPECT_TRUE(boxes.empty());

  // With no candidates left, a second action 5 is refused and the settings stay as they were.
  vqm::m002btn(screen(), 5, kBaseTab);
  expectRefusal("ｼｽﾃﾑ設定に追加できる単価はありません");
  EXPECT_EQ(settingNames(), (QStringList{"x*", "a", "b", "c"}));
}

TEST_F(ScreenRows, SettingMarkedRowsWithoutAMarkIsRefused) {
  candidates(kBaseTab, {"a", "b"});
  // The settings grid is marked before it is filled; with no candidate marked, action 3 is
  // refused, nothing moves and the settings grid is left plain.
  markSettings(kBaseTab, {1});
  settings(kBaseTab, {"x"});
  vqm::m002btn(screen(), 3, kBaseTab);
  expectRefusal("ｼｽﾃﾑ設定に追加したい単価を選択してください");
  EXPECT_EQ(candidateNames(), (QStringList{"a", "b"}));
  EXPECT_EQ(settingNames(), QStringList{"x"});
  expectPlain();
}

TEST_F(ScreenRows, UnsettingMovesTheActiveRowOrTheMarkedRowsToTheEndOfTheCandidates) {
  struct Case {
    const char* what;
    int active;
    std::initializer_list<int> marked;  // a multi-row selection when not empty
    QStringList settingsAfter;
    QStringList candidatesAfter;
  };
  // In plain selection the active row "r" (row 3) goes; with rows 4, 2 and 3 marked those go
  // instead, appended in row order whatever the marking order, while the active row 1 stays.
  const Case cases[] = {
      {"plain selection", 3, {}, {"p", "q", "s", "t"}, {"a", "b", "r"}},
      {"marked rows, the active one not among them",
       1,
       {4, 2, 3},
       {"p", "t"},
       {"a", "b", "q", "r", "s"}},
  };
  for (const Case& c : cases) {
    fresh();
    candidates(kBaseTab, {"a", "b"});
    settings(kBaseTab, {"p", "q", "r", "s", "t"});
    screen().grids.SS0[kBaseTab].setActiveCell(2, c.active);
    if (c.marked.size() > 0) markSettings(kBaseTab, c.marked);
    // The answer to the unset question; Yes lets the move go on.
    answers = {ui::vbYes};
    vqm::m002btn(screen(), 2, kBaseTab);
    expectUnsetQuestion();
    EXPECT_EQ(settingNames(), c.settingsAfter) << c.what;
    EXPECT_EQ(candidateNames(), c.candidatesAfter) << c.what;
    expectPlain();
  }
}

TEST_F(ScreenRows, UnsettingAsksAndNoMovesNothing) {
  candidates(kBaseTab, {"a"});
  settings(kBaseTab, {"x", "y"});
  markSettings(kBaseTab, {2});
  // No leaves both grids as they were, and the selection still ends plain.
  answers = {ui::vbNo};
  vqm::m002btn(screen(), 2, kBaseTab);
  expectUnsetQuestion();
  EXPECT_EQ(settingNames(), (QStringList{"x", "y"}));
  EXPECT_EQ(candidateNames(), QStringList{"a"});
  expectPlain();
}

TEST_F(ScreenRows, StoredSettingsAndMissingChoicesAreRefusedForUnsetting) {
  struct Case {
    const char* what;
    int active;                         // 0: no active row
    std::initializer_list<int> marked;  // a multi-row selection when not empty
    bool multi;
    const char* refusal;
  };
  // Rows 1 and 2 are stored: unsetting refuses an active stored row, any stored row among marked
  // ones, no active row, and a multi-row selection with nothing marked.
  const Case cases[] = {
      {"a stored active row", 1, {}, false, "既にｼｽﾃﾑ設定済みの為、解除できません"},
      // A stored row among the marked ones is refused too, wherever the active row is.
      {"a stored row among marked ones", 3, {2, 3}, true, "既にｼｽﾃﾑ設定済みの為、解除できません"},
      {"no active row", 0, {}, false, "ｼｽﾃﾑ設定を解除したい単価を選択してください"},
      {"a multi-row selection with no mark",
       3,
       {},
       true,
       "ｼｽﾃﾑ設定を解除したい単価を選択してください"},
  };
  for (const Case& c : cases) {
    fresh();
    settings(kBaseTab, {"x", "y", "z"}, 2);
    // Column 2 holds the name; an active value of 0 leaves no active row.
    if (c.active > 0) screen().grids.SS0[kBaseTab].setActiveCell(2, c.active);
    if (c.multi) markSettings(kBaseTab, c.marked);
    vqm::m002btn(screen(), 2, kBaseTab);
    expectRefusal(c.refusal);
    EXPECT_EQ(settingNames(), (QStringList{"x*", "y*", "z"})) << c.what;
    // No row reaches the candidates when the unset is refused.
    EXPECT_EQ(screen().grids.SS[kBaseTab].MaxRows(), 0) << c.what;
    expectPlain();
  }
}

TEST_F(ScreenRows, ASetRowUnsetAgainRestoresTheCandidateCount) {
  candidates(kBaseTab, {"a", "b", "c"});
  settings(kBaseTab, {"x"}, 1);
  // TanSS0 holds the candidate count 3; setting "b" drops it to 2, and unsetting it puts "b" at
  // the end, back at 3.
  screen().TanSS0 = screen().grids.SS[kBaseTab].DataRowCnt();
  mark(screen().grids.SS[kBaseTab], {2});
  vqm::m002btn(screen(), 3, kBaseTab);
  EXPECT_EQ(screen().grids.SS[kBaseTab].DataRowCnt(), 2);
  screen().grids.SS0[kBaseTab].setActiveCell(2, 2);
  answers = {ui::vbYes};
  vqm::m002btn(screen(), 2, kBaseTab);
  EXPECT_EQ(candidateNames(), (QStringList{"a", "c", "b"}));
  EXPECT_EQ(screen().grids.SS[kBaseTab].DataRowCnt(), screen().TanSS0);
  EXPECT_EQ(settingNames(), QStringList{"x*"});
}

TEST_F(ScreenRows, AnUnknownActionOrTabIsWarnedOfAndChangesNothing) {
  candidates(kBaseTab, {"a"});
  mark(screen().grids.SS[kBaseTab], {1});
  // Action 4 and tab 2 are outside the handled values: each gives a warning naming the value and
  // changes nothing.
  vqm::m002btn(screen(), 4, kBaseTab);
  vqm::m002btn(screen(), 3, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            QStringLiteral("予期しない select 文です。[vqmm002] 1 (m002btn) index = 4"));
  EXPECT_EQ(boxes[1].text,
            QStringLiteral("予期しない select 文です。[vqmm002] 2 (m002btn) tab = 2"));
  EXPECT_EQ(candidateNames(), QStringList{"a"});
  EXPECT_EQ(screen().grids.SS0[kBaseTab].MaxRows(), 0);
}

class Limits : public ScreenRows {
 protected:
  // `rows` named settings rows of which the first `ticked` have "開く" ticked.
  void ticked(int tab, int rows, int ticked) {
    // Rows are named "n1", "n2" and so on, with ticks in the first `ticked` rows.
    QStringList names;
    for (int i = 1; i <= rows; ++i) names << QStringLiteral("n%1").arg(i);
    settings(tab, names);
    for (int r = 1; r <= ticked; ++r) screen().grids.SS0[tab].SetText(1, r, QStringLiteral("1"));
  }
};

TEST_F(Limits, TickedRowsOverTheLimitsAreCountedAndTold) {
  struct Case {
    int baseRows, baseTicked, rentalRows, rentalTicked;
    bool within;
    int excessBase, excessRental;
    const char* kind;
    const char* most;
    const char* over;
  };
  // The limits are 50 base and 5 rental: 51 and 7 ticked give excesses 1 and 2, and the message
  // names both kinds joined by "・"; when one kind is over, only that kind is named, with its limit
  // and excess in brackets.
  const Case cases[] = {
      {51, 51, 7, 7, false, 1, 2, "基礎・損料単価", "基礎(50)・損料(5)", "基礎(1)・損料(2)"},
      {50, 50, 5, 5, true, 0, 0, "", "", ""},
      // Unticked rows count against no limit: the window never ticks one.
      {60, 0, 9, 0, true, 0, 0, "", "", ""},
      {53, 53, 5, 5, false, 3, 0, "基礎単価", "(50)", "(3)"},
      {4, 4, 8, 6, false, 0, 1, "損料単価", "(5)", "(1)"},
  };
  for (const Case& c : cases) {
    fresh();
    ticked(kBaseTab, c.baseRows, c.baseTicked);
    ticked(kRentalTab, c.rentalRows, c.rentalTicked);
    int base = -1;
    int rental = -1;
    // base and rental start at -1, so a 0 shows they were written.
    EXPECT_EQ(vqm::m002chk(screen(), base, rental), c.within) << c.baseTicked;
    EXPECT_EQ(base, c.excessBase);
    EXPECT_EQ(rental, c.excessRental);
    if (c.within) continue;
    // A new screen before the message, so boxes and beeps hold only what showLimitMessage
    // produced.
    fresh();
    vqm::showLimitMessage(base, rental);
    ASSERT_EQ(boxes.size(), 1u);
    const QString kind = QString::fromUtf8(c.kind);
    EXPECT_EQ(boxes[0].text, kind + "を開く数が最大数" + QString::fromUtf8(c.most) +
                                 " を超えるためｼｽﾃﾑ設定の変更ができません。" + kCR + kCR +
                                 "使用しない" + kind + "の[開く]ﾁｪｯｸを" +
                                 QString::fromUtf8(c.over) + "個 OFFにしてください。" + kCR + kCR +
                                 "その場合、古い年度の単価をOFFにすることをお勧めします。");
    EXPECT_EQ(boxes[0].title, QStringLiteral("確認"));
    EXPECT_EQ(boxes[0].style, ui::vbOKOnly | ui::vbCritical);
    EXPECT_EQ(beeps() - beepBase, 1);
  }
}

TEST_F(Limits, TheCountStopsAfterTheFirstRowWithoutAName) {
  ticked(kRentalTab, 9, 9);
  // Row 4 has no name: its own tick counts, those below it do not.
  screen().grids.SS0[kRentalTab].SetText(2, 4, QString());
  int base = 0;
  int rental = 0;
  // With row 4 nameless, 4 ticks count, within the rental limit of 5.
  EXPECT_TRUE(vqm::m002chk(screen(), base, rental));
  screen().grids.SS0[kRentalTab].SetText(2, 4, QStringLiteral("n4"));
  // Moving the gap to row 7 makes 7 ticks count: 2 over.
  screen().grids.SS0[kRentalTab].SetText(2, 7, QString());
  EXPECT_FALSE(vqm::m002chk(screen(), base, rental));
  EXPECT_EQ(rental, 2);
}

}  // namespace
