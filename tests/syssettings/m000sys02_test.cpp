// Applying the system settings after a unit-price revision: without a window in the editions
// that leave the choice to the tool, through the settings window otherwise.

#include "syssettings/m000sys.h"

#include "syssettings/m002f.h"

#include "common/panel.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "settings/store.h"

#include "sys_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

using namespace vqm;

// The tests append the status digit to these: "0" on a clean run, "1" once a failure has been
// marked.
const QString kStartRecord = "2||||ｼｽﾃﾑ設定　開始||";
const QString kEndRecord = "2||||ｼｽﾃﾑ設定　終了||";
const QString kCancelled = "2||||ｼｽﾃﾑ設定|ｼｽﾃﾑ設定はｷｬﾝｾﾙされました。|";

// Q000F as the step sees it: what its cancel button went through.
class CancelRecorder : public QWidget, public Progress {
 public:
  // Only the panel text is kept; the second text is ignored.
  void setProgressText(const QString& panel, const QString&) override { texts << panel; }
  // Every switch is kept in order, so a test can check when the step turned the cancel button off
  // and on.
  void setCancelEnabled(bool enabled) override {
    enabledNow = enabled;
    switches.push_back(enabled);
  }
  // Reports the last switch, true until the step sets one.
  bool cancelEnabled() const override { return enabledNow; }
  void unload() override {}

  QStringList texts;
  std::vector<bool> switches;
  bool enabledNow = true;
};

class Sys02Test : public systest::SysTest {
 protected:
  // The settings window and the QTest clicks need a widget application, made once for the suite.
  static void SetUpTestSuite() { vqmtest::ensureWidgetApplication(); }

  void SetUp() override {
    SysTest::SetUp();
    // The settings store is pointed at user and system folders under the test's own path.
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
    // Panel 2 gets a four-column grid, the update box ticked and the folder text set to appPath,
    // the state the step reads.
    g().panel.loadSS(2).setMaxCols(4);
    g().panel.Check7(2).setChecked(true);
    g().panel.ImText6(2).setText(appPath());
    // The base revision file holds two data sets, shown as "4月" and "5月", and the rental file one,
    // shown as "損料".
    base = yearly(path("2025年度基礎単価01.mdb"),
                  {{"基礎_202504_0000001_標準", 1, "4月"}, {"基礎_202505_0000001_標準", 1, "5月"}});
    rental = yearly(path("2025年度損料単価01.mdb"), {{"損料_2025_001_標準", 1, "損料"}});
  }

  void TearDown() override {
    // Releases a progress window a test has installed before the fixture's own teardown runs.
    g().frmProgress.reset();
    SysTest::TearDown();
  }

  // Runs the step in the edition; the settings window, when it opens, is handed to `user`.
  void apply(int edition, const std::function<void(M002F&)>& user = {}) {
    // windows is reset so each call counts only its own windows, and the responder must be in
    // place before M000Sys02 because the window opens inside it.
    g().ProKubu = edition;
    windows = 0;
    if (user) actOnWindow(user);
    M000Sys02(2);
  }

  // Acts on the modal window as soon as its display has begun; no real time passes.
  void actOnWindow(const std::function<void(M002F&)>& user) {
    g().boxes.setDialogResponder([this, user](QDialog& d) {
      // Any dialog other than M002F is rejected without being shown.
      auto* window = dynamic_cast<M002F*>(&d);
      if (window == nullptr) return static_cast<int>(QDialog::Rejected);
      ++windows;
      // Queued with a zero timer on the window, the callback runs inside exec's event loop once
      // the dialog is showing, and exec's result is what the step receives.
      QTimer::singleShot(0, window, [window, user] { user(*window); });
      return d.exec();
    });
  }

  static void press(M002F& window, int button) {
    // The tests press button 0 to accept and 1 to cancel.
    QTest::mouseClick(&window.VSEBtn(button), Qt::LeftButton);
  }

  static QStringList names(const ui::Sheet& sheet, int column) {
    // Empty rows are kept, so the list has one entry per grid row.
    QStringList out;
    for (int row = 1; row <= sheet.MaxRows(); ++row) out << sheet.GetText(column, row);
    return out;
  }

  QString base;
  QString rental;
  int windows = 0;
};

// Two stored rows, one of each kind, whose files the tests never create.
const std::vector<sample::Registration> kStored = {
    {"X11000000", "標準基礎単価00000", "/d/2024年度基礎単価01.mdb", "T110_202404_0000001", 0},
    {"X12000000", "標準損料単価00000", "/d/2024年度損料単価01.mdb", "T120_2024_001", 0}};

TEST_F(Sys02Test, WithoutARevisionFileOrWithTheUpdateClearNothingHappens) {
  struct Case {
    int rows;
    bool update;
  };
  // One row with no text means no revision file; two rows with the base file but the update box
  // clear do nothing either.
  for (const Case& c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.rows);
    g().blnSysAuto = true;
    g().panel.SS(2).setMaxRows(c.rows);
    g().panel.SS(2).SetText(1, 1, c.rows > 1 ? base : "");
    g().panel.Check7(2).setChecked(c.update);

    M000Sys02(2);

    EXPECT_EQ(g().intMainteErr, 0);
    EXPECT_TRUE(g().blnSysAuto);
    EXPECT_TRUE(records().isEmpty());
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(Sys02Test, AutomaticallyEveryNewDataSetIsAppendedWithoutAWindow) {
  auto* window = new CancelRecorder;
  // frmProgress takes ownership, so the raw pointer is only read afterwards.
  g().frmProgress.reset(window);
  // The stored base row already holds T110_202504_0000001, so only the "5月" set is new: it is
  // appended as X11000001, and the rental set as X12000001.
  openSysDb({{"X11000000", "標準基礎単価00000", base, "T110_202504_0000001", 0},
             {"X12000000", "標準損料単価00000", "/d/2024年度損料単価01.mdb", "T120_2024_001", 0}});
  revision({base, rental});

  // In edition 3 the step applies without a window, as windows staying 0 shows.
  apply(3);

  EXPECT_EQ(windows, 0);
  EXPECT_TRUE(g().blnSysAuto);
  EXPECT_EQ(s000Rows(),
            QStringList({"X11000000|" + base, "X11000001|" + base,
                         "X12000000|/d/2024年度損料単価01.mdb", "X12000001|" + rental}));
  EXPECT_EQ(records(), QStringList({kStartRecord + "0", kEndRecord + "0"}));
  EXPECT_TRUE(g().blnTankaChange);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(window->texts.value(0), "システム設定...");
  // Off while the screen is filled, and again while the settings are written.
  EXPECT_EQ(window->switches, (std::vector<bool>{false, true, false, true}));
  EXPECT_FALSE(g().dbSlot[slotSys].isOpen());
}

TEST_F(Sys02Test, AutomaticallyWithoutCandidatesTheStoreChangesNothing) {
  openSysDb(kStored);
  touch(path("基礎単価01.mdb"));
  // A revision file with no data sets gives no candidates, so no row is added and blnTankaChange
  // stays false.
  revision({path("基礎単価01.mdb")});

  apply(9);

  EXPECT_EQ(s000Rows(), QStringList({"X11000000|/d/2024年度基礎単価01.mdb",
                                     "X12000000|/d/2024年度損料単価01.mdb"}));
  EXPECT_EQ(records(), QStringList({kStartRecord + "0", kEndRecord + "0"}));
  EXPECT_FALSE(g().blnTankaChange);
  EXPECT_FALSE(g().dbSlot[slotSys].isOpen());
}

TEST_F(Sys02Test, AFailureBeforeTheStepMarksItsRecords) {
  openSysDb(kStored);
  revision({base});
  // An error already set before the step puts 1 on both records, yet the two base sets are still
  // stored: 2 rows plus 2 make 4.
  g().intMainteErr = -7;

  apply(15);

  EXPECT_EQ(records(), QStringList({kStartRecord + "1", kEndRecord + "1"}));
  EXPECT_EQ(s000Rows().size(), 4);
}

TEST_F(Sys02Test, ARuntimeErrorWhileStoringIsRecordedAndNothingStored) {
  // A path longer than a setting row holds.
  const QString deep = path(QString(100, 'a') + "/" + QString(100, 'b') + "/" + QString(60, 'c'));
  const QString longBase =
      yearly(deep + "/2025年度基礎単価02.mdb", {{"基礎_202506_0000001_標準", 1, "6月"}});
  openSysDb(kStored);
  revision({longBase});
  // Column 4 of the panel grid, row 1, names the long revision file.
  g().panel.SS(2).SetText(4, 1, longBase);

  apply(18);

  EXPECT_EQ(s000Rows().size(), 2);
  // Field A011 is too small for the path: the error record carries its description with status 1,
  // intMainteErr takes the error code and no row is added.
  const QString error = db::errorDescription(db::kErrFieldTooSmall, "A011");
  EXPECT_EQ(records(),
            QStringList({kStartRecord + "0", "2||||ｼｽﾃﾑ設定|" + error + "|1", kEndRecord + "1"}));
  EXPECT_EQ(g().intMainteErr, db::kErrFieldTooSmall);
  EXPECT_FALSE(g().blnTankaChange);
}

TEST_F(Sys02Test, ManuallyTheWindowOpensWithTheRentalDataSetsTakenAndOkStores) {
  openSysDb(kStored);
  revision({rental});
  QStringList rentalSettings;

  // Edition 0 opens the settings window.
  apply(0, [&](M002F& w) {
    // Read as the window opens: the stored rental row whose file is missing shows a note with its
    // table ID, and the new "損料" set is already among the settings.
    rentalSettings = names(w.screen().grids.SS0[kRentalTab], 2);
    press(w, 0);
  });

  EXPECT_EQ(windows, 1);
  EXPECT_FALSE(g().blnSysAuto);
  // No base candidate to choose: "OK" asks nothing.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(rentalSettings,
            QStringList({"※指定されたﾌｧｲﾙが存在しません。［T120_2024_001]", "損料"}));
  EXPECT_EQ(s000Rows(),
            QStringList({"X11000000|/d/2024年度基礎単価01.mdb",
                         "X12000000|/d/2024年度損料単価01.mdb", "X12000001|" + rental}));
  EXPECT_EQ(records(), QStringList({kStartRecord + "0", kEndRecord + "0"}));
  EXPECT_TRUE(g().blnTankaChange);
}

TEST_F(Sys02Test, ManuallyCancelStoresNothingAndTheRunGoesOn) {
  openSysDb(kStored);
  revision({base, rental});
  QStringList baseCandidates;
  QStringList rentalCandidates;

  apply(0, [&](M002F& w) {
    // The base sets wait as candidates while the rental one was already taken, so the rental
    // candidates are empty.
    baseCandidates = names(w.screen().grids.SS[kBaseTab], 1);
    rentalCandidates = names(w.screen().grids.SS[kRentalTab], 1);
    press(w, 1);
  });

  EXPECT_EQ(windows, 1);
  EXPECT_EQ(baseCandidates, QStringList({"4月", "5月"}));
  EXPECT_TRUE(rentalCandidates.isEmpty());
  EXPECT_EQ(s000Rows().size(), 2);
  // Cancel adds its own record with status 0 and leaves intCancel at 0, so the run goes on.
  EXPECT_EQ(records(), QStringList({kStartRecord + "0", kCancelled + "0", kEndRecord + "0"}));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(g().intCancel, 0);
  EXPECT_FALSE(g().blnTankaChange);
}

}  // namespace
