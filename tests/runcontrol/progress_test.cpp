// The progress windows: loading, the cancel button, the refused close box, the detail pane,
// the blinking progress line, the maintenance name and status rows of Q001F, RenzokuExec's
// place and caption, and EmulateModal's wait.

#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/q000f.h"
#include "support/param_names.h"
#include "support/standins.h"

#include "os/files.h"
#include "text/error.h"
#include "ui/grid.h"

#include "support/sysdb_fixture.h"

#include "window_fixture.h"

#include <QDir>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace vqm;
using namespace vqmtest;

namespace {

// Fixture for the progress windows Q000F and Q001F, with helpers for a main window whose
// maintenance log is open, for reading that log back, and for a trace file of the test's own.
class ProgressTest : public WindowTest {
 protected:
  void TearDown() override {
    // A window that loadProgress or a test put into g().frmProgress is dropped before the base
    // tear-down runs.
    g().frmProgress.reset();
    WindowTest::TearDown();
  }

  // The main window of a run, its maintenance log open for the records of the run.
  M000F& mainWindowWithLog(int lab0, int lab12 = 0) {
    // The log must exist before Vqm.Mdb and its T000 recordset are opened on slotLog, where
    // cancels write their records.
    createLog();
    int err = 0;
    QString msg;
    dbopen(path("Vqm.Mdb"), slotLog, false, err, true, msg);
    rsopen("T000", slotLog, slotLog, err, true, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    g().Lab8 = 7;
    M000F& f = loadM000F();
    f.blnUnlock = true;
    f.Lab0 = lab0;
    f.Lab12 = lab12;
    return f;
  }

  // The records of the maintenance log: kind, action, status.
  std::vector<std::tuple<int, QString, int>> logRecords() {
    std::vector<std::tuple<int, QString, int>> out;
    // One tuple per row, in the query's L001 order.
    const db::QueryResult r =
        g().dbSlot[slotLog].query("SELECT I000, M010, I001 FROM T000 ORDER BY L001");
    for (const auto& row : r.rows) {
      out.emplace_back(row[0].toInt(), row[1].toString(), row[2].toInt());
    }
    return out;
  }

  template <typename Window>
  std::unique_ptr<Window> make(int menteMode = 0) {
    // menteMode is the first constructor argument; every window here gets 0 as the second.
    return std::make_unique<Window>(menteMode, 0);
  }

  // Trace lines go to a file of the test's own.
  QStringList traced() const { return readLogLines(path("trace.log")); }
  void startTrace() {
    // Tracing writes to trace.log under the test folder, which is what traced() reads back.
    g().strTracePath = path("trace.log");
    g().intTraceNo = 1;
  }
};

TEST_F(ProgressTest, LoadingHidesCancelForAStandardRevisionAndStartsTheRunClean) {
  for (const int mode : {0, 1, 2}) {
    for (const bool q001f : {false, true}) {
      // What the window set-up left behind is no failure of the coming run.
      g().intCancel = -1;
      g().intMainteErr = 3024;
      std::unique_ptr<ProgressWindow> w;
      if (q001f) {
        w = make<Q001F>(mode);
      } else {
        w = make<Q000F>(mode);
      }
      // The cancel button is hidden only in mode 1.
      EXPECT_EQ(w->VSEBtn(1).isVisibleTo(w.get()), mode != 1) << mode << q001f;
      EXPECT_EQ(w->VSEBtn(1).Caption(), "ｷｬﾝｾﾙ");
      EXPECT_EQ(g().intCancel, 0);
      EXPECT_EQ(g().intMainteErr, 0);
      EXPECT_EQ(w->objectName(), q001f ? "Q001F" : "Q000F");
      EXPECT_FALSE(w->sprSagyo().isVisibleTo(w.get()));
    }
  }
  const auto q000f = make<Q000F>();
  EXPECT_EQ(q000f->windowTitle(), "中止");
  q000f->VSE(0).setCaption("ﾊﾞｯｸｱｯﾌﾟ中...");
  q000f->show();
  screenshot(*q000f, "q000f");
  // Twips at 15 per pixel: 5595 / 15 = 373 by 1515 / 15 = 101 pixels.
  EXPECT_EQ(q000f->size(), QSize(5595 / 15, 1515 / 15));
  EXPECT_FALSE(q000f->windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST_F(ProgressTest, CancelSetsTheFlagSaysSoAndLogsIt) {
  mainWindowWithLog(0);
  loadProgress(0);
  ProgressWindow& w = *progressWindow();
  w.show();
  // A single click sets intCancel to -1, switches the caption, disables the button so it cannot
  // cancel twice, and writes one record of kind 0 with status 0.
  QTest::mouseClick(&w.VSEBtn(1), Qt::LeftButton);

  EXPECT_EQ(g().intCancel, -1);
  EXPECT_EQ(w.VSE(0).Caption(), "ｷｬﾝｾﾙ中...");
  EXPECT_FALSE(w.VSEBtn(1).isEnabled());
  ASSERT_EQ(logRecords().size(), 1u);
  EXPECT_EQ(logRecords()[0], std::make_tuple(0, QString("ｷｬﾝｾﾙ実行"), 0));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgressTest, TheLogRecordCarriesTheChosenOtherOperation) {
  // With Lab0 5, the record's kind is taken from the checked option, here 33, instead of Lab0.
  M000F& f = mainWindowWithLog(5);
  f.Option(33).setChecked(true);
  const auto w = make<Q000F>(5);
  w->show();
  // Return on the focused button cancels as a click does.
  QTest::keyClick(&w->VSEBtn(1), Qt::Key_Return);
  EXPECT_EQ(g().intCancel, -1);
  ASSERT_EQ(logRecords().size(), 1u);
  EXPECT_EQ(std::get<0>(logRecords()[0]), 33);
}

// Arguments for VSEBtn_MouseUp plus the expected result; an empty warning means no message box.
struct ReleaseCase {
  int index, button, x, y;
  bool cancels;
  const char* warning;
};

class CancelReleaseTest : public ProgressTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(CancelReleaseTest, OnlyALeftOrKeyboardReleaseOnTheButtonCancels) {
  const ReleaseCase& c = GetParam();
  mainWindowWithLog(2);
  const auto w = make<Q001F>(2);
  // Fixing the button at 80 by 30 pins down its edges. A release at (80, 30) still cancels, while
  // (81, 5) and (5, -1) fall outside and do not.
  w->VSEBtn(1).setFixedSize(80, 30);

  w->VSEBtn_MouseUp(c.index, c.button, 0, c.x, c.y);

  EXPECT_EQ(g().intCancel, c.cancels ? -1 : 0);
  EXPECT_EQ(logRecords().size(), c.cancels ? 1u : 0u);
  if (c.warning[0] == '\0') {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.warning));
  }
}

// Button 0 cancels like a left release. Button 2 does nothing. Button 4 and index 2 each raise the
// unexpected-select warning and cancel nothing.
INSTANTIATE_TEST_SUITE_P(
    Releases, CancelReleaseTest,
    ::testing::Values(ReleaseCase{1, 1, 0, 0, true, ""}, ReleaseCase{1, 1, 80, 30, true, ""},
                      ReleaseCase{1, 0, 0, 0, true, ""}, ReleaseCase{1, 1, 81, 5, false, ""},
                      ReleaseCase{1, 1, 5, -1, false, ""}, ReleaseCase{1, 2, 5, 5, false, ""},
                      ReleaseCase{1, 4, 5, 5, false,
                                  "予期しない select 文です。[vqmq000] 2 (vsebtn_mouseup) "
                                  "button = 4"},
                      ReleaseCase{2, 1, 5, 5, false,
                                  "予期しない select 文です。[vqmq000] 1 (vsebtn_mouseup) "
                                  "index = 2"}),
    [](const auto& info) {
      // Index, button and coordinates together tell the cases apart.
      const ReleaseCase& c = info.param;
      return "Index" + namePart(c.index) + "_Button" + namePart(c.button) + "_X" + namePart(c.x) +
             "_Y" + namePart(c.y);
    });

TEST_F(ProgressTest, CancellingAResumedDifferentialAsksFirst) {
  const QString question = QStringLiteral(
      "既にｼｽﾃﾑの差分を実行しているので、ﾊﾞｯｸｱｯﾌﾟﾃﾞｰﾀは書き戻せません。\r差分を中止しますか？\r\r");
  // Lab0 -1 is the resumed differential update, which asks before it cancels.
  mainWindowWithLog(-1);
  const auto w = make<Q000F>(-1);
  // The first question is answered No and the second Yes.
  answers = {ui::vbNo, ui::vbYes};

  // After No, the run goes on: no flag, no record, and the button stays enabled.
  w->VSEBtn_MouseUp(1, 1, 0, 0, 0);
  EXPECT_EQ(g().intCancel, 0);
  EXPECT_TRUE(logRecords().empty());
  EXPECT_TRUE(w->VSEBtn(1).isEnabled());

  w->VSEBtn_MouseUp(1, 1, 0, 0, 0);
  EXPECT_EQ(g().intCancel, -1);
  ASSERT_EQ(logRecords().size(), 1u);
  EXPECT_EQ(std::get<0>(logRecords()[0]), 0);  // a resume logs as the differential update

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, question);
  EXPECT_EQ(boxes[0].title, "ﾌｧｲﾙの上書きの確認");
  EXPECT_EQ(boxes[0].style, ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2);
  // One beep for each of the two questions.
  EXPECT_EQ(beeps(), 2);
}

TEST_F(ProgressTest, TheCloseBoxAndEscapeNeverCloseOnlyUnloadingDoes) {
  for (const bool q001f : {false, true}) {
    std::unique_ptr<ProgressWindow> w;
    if (q001f) {
      w = make<Q001F>();
    } else {
      w = make<Q000F>();
    }
    w->show();
    // close() is refused and Escape leaves the window up; only unload() hides it.
    EXPECT_FALSE(w->close());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    w->unload();
    EXPECT_FALSE(w->isVisible());
  }
}

TEST_F(ProgressTest, TheDetailPaneOpensAndClosesToTheSameHeight) {
  // Status files for rows 0 and 2, so Q001F has rows to lay out.
  ASSERT_TRUE(os::writeCp932Lines(path("MainteCnt0.txt"), {"0;12;0"}));
  ASSERT_TRUE(os::writeCp932Lines(path("MainteCnt2.txt"), {"2;7;1"}));
  const auto w = make<Q001F>();
  w->setWindowTitle("ﾒﾝﾃﾅﾝｽ実行中");
  w->VSE(0).setCaption("ﾊﾞｯｸｱｯﾌﾟ中...");
  w->lbl_Progress().setCaption("ﾊﾞｯｸｱｯﾌﾟ中...");
  w->show();
  screenshot(*w, "q001f-short");
  // The short form drops 1710 twips: (5775 - 1710) / 15 = 271 pixels, against 5775 / 15 = 385 with
  // the details open.
  const int shortHeight = (5775 - 1710) / 15;
  EXPECT_EQ(w->height(), shortHeight);
  EXPECT_FALSE(w->VSE(0).isVisibleTo(w.get()));
  EXPECT_EQ(w->lbl_DisChange().Caption(), "▼詳細表示");

  // Clicking the label switches between the two captions and heights. The second click must
  // restore exactly the short height.
  QTest::mouseClick(&w->lbl_DisChange(), Qt::LeftButton);
  EXPECT_EQ(w->lbl_DisChange().Caption(), "▲簡易表示");
  EXPECT_TRUE(w->VSE(0).isVisibleTo(w.get()));
  EXPECT_EQ(w->height(), 5775 / 15);
  screenshot(*w, "q001f-detail");

  QTest::mouseClick(&w->lbl_DisChange(), Qt::LeftButton);
  EXPECT_EQ(w->lbl_DisChange().Caption(), "▼詳細表示");
  EXPECT_FALSE(w->VSE(0).isVisibleTo(w.get()));
  EXPECT_EQ(w->height(), shortHeight);

  // Any other caption: the click does nothing.
  w->lbl_DisChange().setCaption("x");
  w->lbl_DisChange_Click();
  EXPECT_EQ(w->height(), shortHeight);
  EXPECT_EQ(w->lbl_DisChange().Caption(), "x");
}

TEST_F(ProgressTest, TheProgressLineBlinksWithEveryTimerTick) {
  const auto w = make<Q001F>();
  // The timer runs once a second from construction onward.
  EXPECT_EQ(w->Timer1.interval(), 1000);
  EXPECT_TRUE(w->Timer1.isActive());
  auto fore = [&] { return w->lbl_Progress().palette().color(QPalette::WindowText); };
  EXPECT_EQ(fore(), QColor(Qt::black));

  // Emitting timeout directly stands for a tick. Each tick swaps the line's text colour between
  // black and the window's background colour, which makes the line blink.
  ASSERT_TRUE(QMetaObject::invokeMethod(&w->Timer1, "timeout"));
  EXPECT_EQ(fore(), w->palette().color(QPalette::Window));
  ASSERT_TRUE(QMetaObject::invokeMethod(&w->Timer1, "timeout"));
  EXPECT_EQ(fore(), QColor(Qt::black));
}

TEST_F(ProgressTest, ProgressTextGoesToThePanelAndOnQ001FToTheProgressLine) {
  // With no progress window loaded, this call must do nothing and must not fail.
  setProgressText("x");  // no window: nothing happens
  for (const int edition : {0, 15}) {
    g().ProKubu = edition;
    ProgressWindow& w = loadProgress(0);
    setProgressText("ﾊﾞｯｸｱｯﾌﾟ中...");
    EXPECT_EQ(w.VSE(0).Caption(), "ﾊﾞｯｸｱｯﾌﾟ中...");
    // Edition 15 has to give a Q001F, whose progress line also gets the text; only edition 0 may
    // give the other window.
    if (auto* q001f = qobject_cast<Q001F*>(&w)) {
      EXPECT_EQ(q001f->lbl_Progress().Caption(), "ﾊﾞｯｸｱｯﾌﾟ中...");
    } else {
      EXPECT_EQ(edition, 0);
    }
  }
}

struct InfoCase {
  // No lines means no MainteInfo.txt is written.
  QStringList lines;  // nothing: no file
  const char* name;
};

class MainteNameTest : public ProgressTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(MainteNameTest, TheLastLineOfMainteInfoDecides) {
  const InfoCase& c = GetParam();
  QDir().mkpath(path("src"));
  g().strMentePath = path("src");  // as the command line gives it, with no separator at its end
  if (!c.lines.isEmpty()) {
    ASSERT_TRUE(os::writeCp932Lines(path("src/MainteInfo.txt"), c.lines));
  }
  startTrace();

  const auto w = make<Q001F>();

  EXPECT_EQ(w->lblMainteName().Caption(), QString::fromUtf8(c.name));
  // The window adds the "/" that strMentePath lacks.
  const QString file = path("src") + "/MainteInfo.txt";
  // The trace line differs by whether the file was found.
  const QString line =
      c.lines.isEmpty() ? ",(Q001F)情報未取得：" + file : ",(Q001F)情報取得：" + file;
  // Exactly one such trace line is expected.
  EXPECT_TRUE(traced().filter(line).size() == 1) << traced().join("\n").toStdString();
}

// The kind line counts only when it is the last line. Its value after "：" or ":" becomes the name,
// with full-width digits turned into ASCII: "２０２４" gives "2024". A missing file or a kind line
// that is not last gives the default name.
INSTANTIATE_TEST_SUITE_P(
    Files, MainteNameTest,
    ::testing::Values(InfoCase{{}, "ミルファⅡ メンテナンス"},
                      InfoCase{{"種類：ｽﾀﾝﾀﾞｰﾄﾞ改訂２０２４"}, "ｽﾀﾝﾀﾞｰﾄﾞ改訂2024"},
                      InfoCase{{"版:3", "種類:差分改訂"}, "差分改訂"},
                      InfoCase{{"種類:差分改訂", "版:3"}, "ミルファⅡ メンテナンス"}),
    [](const auto& info) {
      // Names tell the cases apart by line count and by whether the kind line comes last.
      const QStringList& lines = info.param.lines;
      if (lines.isEmpty()) return std::string("NoFile");
      return "Lines" + namePart(lines.size()) +
             (lines.last().startsWith(u"種類") ? "_KindLast" : "_KindNotLast");
    });

struct StatusCase {
  const char* content;  // nullptr: no file
  bool check;
  // Captions are right-aligned to five characters, as "   12".
  const char* count;
  const char* max;
};

class StatusRowTest : public ProgressTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRowTest, ShowsTheStateAndCountOfEachKind) {
  const StatusCase& c = GetParam();
  // Row 2 is the differential update, status file "MainteCnt0.txt".
  if (c.content != nullptr) {
    ASSERT_TRUE(os::writeCp932Lines(path("MainteCnt0.txt"), {QString::fromUtf8(c.content)}));
  }
  const auto w = make<Q001F>();
  EXPECT_EQ(w->Img_Check(2).isVisibleTo(w.get()), c.check);
  EXPECT_EQ(w->Img_Arrow(2).isVisibleTo(w.get()), !c.check);
  EXPECT_EQ(w->lblCnt(2).Caption(), QString::fromUtf8(c.count));
  EXPECT_EQ(w->lblMax(2).Caption(), QString::fromUtf8(c.max));
  EXPECT_EQ(w->txtMainte(2).text(), "差 分 改 訂");
  // The rows without a file count as done.
  EXPECT_TRUE(w->Img_Check(0).isVisibleTo(w.get()));
  EXPECT_EQ(w->lblMax(0).Caption(), "");
}

// In these cases the third field decides. 0 shows the arrow with no count; 1 shows the check and
// sets the count to the maximum.
INSTANTIATE_TEST_SUITE_P(Files, StatusRowTest,
                         ::testing::Values(StatusCase{"0;12;0", false, "", "   12"},
                                           StatusCase{"0;12;1", true, "   12", "   12"},
                                           StatusCase{nullptr, true, "", ""}),
                         [](const auto& info) {
                           const char* content = info.param.content;
                           return content != nullptr ? "Content" + namePart(content)
                                                     : std::string("NoFile");
                         });

TEST_F(ProgressTest, RenzokuExecDuringARunOnlyPlacesAndNamesTheWindow) {
  struct Case {
    int lab0;
    bool schedule;
    const char* caption;
  };
  M000F& f = mainWindowWithLog(0);
  startTrace();
  // The caption depends on Lab0 and on whether the run is scheduled; Lab0 4 has no kind in
  // brackets.
  for (const Case& c :
       {Case{0, false, "ﾊﾙｳﾞｪﾝ ﾒﾝﾃﾅﾝｽ実行中(差分改訂)"},
        Case{1, true, "ﾊﾙｳﾞｪﾝ ｽｹｼﾞｭｰﾙﾒﾝﾃﾅﾝｽ実行中(標準改訂)"},
        Case{2, false, "ﾊﾙｳﾞｪﾝ ﾒﾝﾃﾅﾝｽ実行中(単価改訂)"},
        Case{6, false, "ﾊﾙｳﾞｪﾝ ﾒﾝﾃﾅﾝｽ実行中(地区改訂)"}, Case{4, false, "ﾊﾙｳﾞｪﾝ ﾒﾝﾃﾅﾝｽ実行中"}}) {
    f.Lab0 = c.lab0;
    g().blnTaskSchedule = c.schedule;
    const auto w = make<Q000F>(c.lab0);
    w->show();
    // Flg 1 marks a run under way, so RenzokuExec only names and places the window.
    w->Flg = 1;
    w->RenzokuExec();
    EXPECT_EQ(w->windowTitle(), c.caption);
    // The frame's bottom-right corner lands on pixel (1919, 1079).
    EXPECT_EQ(w->frameGeometry().bottomRight(), QPoint(1920 - 1, 1080 - 1));
    EXPECT_EQ(w->Flg, 1);
  }
  // Nothing is traced and no stub is called on this path.
  EXPECT_TRUE(traced().filter("RenzokuExec").isEmpty());
  EXPECT_TRUE(stubs().calls.isEmpty());
}

struct ActivationCase {
  int edition;
  int lab12;
  bool q001f;
  bool runs;
  QStringList traces;
};

class ActivationTest : public ProgressTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationTest, RunsOnceByEditionAndStartMode) {
  const ActivationCase& c = GetParam();
  g().ProKubu = c.edition;
  mainWindowWithLog(0, c.lab12);
  // The run ends at its settings check: this is about who starts it.
  stubs().act["M000Chk"].err = 1;
  startTrace();
  std::unique_ptr<ProgressWindow> w;
  if (c.q001f) {
    w = make<Q001F>();
  } else {
    w = make<Q000F>();
  }
  int flagged = 0;
  // Flg is summed at every event yield, so flagged > 0 shows that Flg was raised at some point
  // during the activation, which is how a run shows here.
  g().events.addBeforeYield([&] { flagged += w->Flg; });

  w->Form_Activate();
  EXPECT_EQ(flagged > 0, c.runs);
  // Flg is back at 0 once the run has ended.
  EXPECT_EQ(w->Flg, 0);

  // A second activation during the run starts nothing.
  w->Flg = 1;
  flagged = 0;
  w->Form_Activate();
  EXPECT_EQ(w->Flg, 1);
  QStringList texts;
  // Only the text after the first comma of each Form_Activate trace line is compared.
  for (const QString& line : traced().filter("Form_Activate")) texts << line.section(',', 1);
  EXPECT_EQ(texts, c.traces);
}

// Q000F in edition 0 runs only in mode 0, and it traces the M000Sbn start and end. In mode 2 it
// traces two bare lines and runs nothing. Edition 3 runs in mode 2. Q001F runs in edition 15 but
// not in edition 0.
INSTANTIATE_TEST_SUITE_P(
    Editions, ActivationTest,
    ::testing::Values(
        ActivationCase{0,
                       0,
                       false,
                       true,
                       {"(Q000F)Form_Activate M000Sbn実行", "(Q000F)Form_Activate　M000Sbn完了"}},
        ActivationCase{0, 2, false, false, {"(Q000F)Form_Activate", "(Q000F)Form_Activate"}},
        ActivationCase{3, 2, false, true, {}}, ActivationCase{0, 0, true, false, {}},
        ActivationCase{15, 0, true, true, {}}),
    [](const auto& info) {
      const ActivationCase& c = info.param;
      return "Edition" + namePart(c.edition) + "_Mode" + namePart(c.lab12) +
             (c.q001f ? "_Q001F" : "");
    });

TEST_F(ProgressTest, RenzokuExecRunsOnceAndTracesItUnderTheWindowsName) {
  mainWindowWithLog(0, 2);
  stubs().act["M000Chk"].err = 1;
  startTrace();
  const auto w = make<Q001F>();
  w->show();
  int flagged = 0;
  g().events.addBeforeYield([&] { flagged += w->Flg; });

  // Called with Flg at 0, so this time the run goes ahead.
  w->RenzokuExec();

  EXPECT_GT(flagged, 0);
  EXPECT_EQ(w->Flg, 0);
  // Two RenzokuExec trace lines, the last of them the M000Sbn completion under Q001F's name.
  EXPECT_EQ(traced().filter("RenzokuExec").size(), 2);
  EXPECT_TRUE(traced().last().endsWith(",(Q001F)RenzokuExec　M000Sbn完了"));
}

TEST_F(ProgressTest, EmulateModalWaitsOneMillisecondAtATimeUntilTheWindowHides) {
  // Edition 0: Q001F's activation runs nothing, so only the wait remains.
  const auto w = make<Q001F>();
  int yields = 0;
  g().events.addBeforeYield([&yields] { ++yields; });
  // onSleep receives the number of pauses so far; the window is unloaded at the third.
  clock->onSleep = [&w](int pauses) {
    if (pauses == 3) w->unload();
  };

  w->EmulateModal();

  EXPECT_FALSE(w->isVisible());
  // Three pauses of 1 ms each, with at least one event yield per pause.
  EXPECT_EQ(clock->sleeps(), std::vector<int>({1, 1, 1}));
  EXPECT_GE(yields, 3);
}

TEST_F(ProgressTest, EmulateModalEndsWhenTheWindowIsUnloadedOrAnErrorComes) {
  g().frmProgress = std::make_unique<Q001F>(0, 0);
  auto* w = static_cast<Q001F*>(g().frmProgress.get());
  // Resetting g().frmProgress at the second pause ends the wait of the window it held, after two
  // pauses.
  clock->onSleep = [](int pauses) {
    if (pauses == 2) g().frmProgress.reset();
  };
  w->EmulateModal();
  EXPECT_EQ(clock->sleeps().size(), 2u);

  const auto other = make<Q001F>();
  // An error thrown while events are processed ends the wait, and no message box is shown for it.
  g().events.addBeforeYield([] { throw text::RuntimeError(5); });
  other->EmulateModal();
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
