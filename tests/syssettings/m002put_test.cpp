// Storing the system settings: the setting rows of S000 replaced by the settings grids, or in
// the automatic mode the new ones appended; all of it or nothing.

#include "syssettings/m002.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/sysdb.h"

#include "sample/tables.h"
#include "support/sysdb_fixture.h"

#include "sys_fixture.h"

namespace {

using namespace vqm;

// The four S000 columns the stored rows are compared on: key, name, file and table ID. The
// position column is left out.
const QString kFields = "A000, A010, A011, A012";

class StoreTest : public systest::SysTest {
 protected:
  // One settings row of the tab (name, table ID, file).
  void setting(int tab, const QString& tableId, const QString& file) {
    // at() throws on a tab index outside the grid list, so a wrong tab stops the test instead of
    // writing somewhere else.
    ui::Sheet& sheet = screen.grids.SS0.at(tab);
    // Rows are numbered from 1, so each call appends one row after the last one, and column 1
    // stays empty.
    const int row = sheet.MaxRows() + 1;
    sheet.setMaxRows(row);
    // This name never reaches S000. The expectations show names numbered from the key instead,
    // such as 標準基礎単価00001 for X11000001.
    sheet.SetText(2, row, "名称" + tableId);
    sheet.SetText(3, row, tableId);
    sheet.SetText(4, row, file);
  }

  void store(bool automatic) {
    // m002Put reads its mode from the shared state, so the flag has to be set before the call.
    g().blnSysAuto = automatic;
    m002Put(screen);
  }

  // The system database with these rows, S000 of which rejects a row without I011.
  void openStrictSysDb(const std::vector<sample::Registration>& rows) {
    db::TableDef s000 = sample::s000TableDef();
    // With its last field required, S000 refuses any new row without a value there. The
    // failing-store tests rely on that refusal.
    s000.fields.back().required = true;
    createFile(sysDb(), "S", {sample::lockTableDef(), s000, sample::s100TableDef()});
    std::vector<QVariantList> values;
    for (const sample::Registration& r : rows) {
      // The values follow the S000 column order: key, name, file, table ID, position.
      values.push_back({r.key, r.title, r.file, r.table, r.position});
    }
    addRows(sysDb(), "S", "S000", values);
    g().strSysDbPath[0] = sysDb();
    QString msg;
    ASSERT_EQ(s000opn(msg), 0) << msg.toStdString();
  }

  void expectClosed() const {
    EXPECT_FALSE(g().rsSlot[slotSys].isOpen());
    // m002Put closes both the recordset and the database of the system slot, whether it succeeded
    // or failed.
    EXPECT_FALSE(g().dbSlot[slotSys].isOpen());
  }

  M002Screen screen;
};

// One data-table row (T154, position 1), plus data-set rows for base, rental and user base prices.
const std::vector<sample::Registration> kStored = {
    {"T15400000", "標準", "/data/vq標準.mdb", "T154", 1},
    {"X11000000", "標準基礎単価00000", "/data/2023年度基礎単価01.mdb", "T110_202304_0000001", 0},
    {"X11000001", "標準基礎単価00001", "/data/2024年度基礎単価01.mdb", "T110_202404_0000001", 0},
    {"X12000000", "標準損料単価00000", "/data/2024年度損料単価01.mdb", "T120_2024_001", 0},
    {"X21000000", "ﾕｰｻﾞｰ基礎単価00000", "/data/ﾕｰｻﾞｰ基礎単価.mdb", "T210_202404_0000001", 0},
};

TEST_F(StoreTest, ManuallyTheGridsReplaceTheStoredBaseAndRentalRows) {
  openSysDb(kStored);
  setting(kBaseTab, "T110_202404_0000001", "/data/2024年度基礎単価01.mdb");
  setting(kBaseTab, "T110_202405_0000001", "");  // no file: not stored, takes no number
  setting(kBaseTab, "T110_202504_0000001", "/data/2025年度基礎単価01.mdb");

  store(false);

  // The two base rows that have files become X11000000 and X11000001 in grid order. The stored X11
  // and X12 rows are gone, replaced by the base grid and the empty rental grid. The T154 and X21
  // rows stay.
  EXPECT_EQ(
      s000Rows(kFields),
      QStringList({"T15400000|標準|/data/vq標準.mdb|T154",
                   "X11000000|標準基礎単価00000|/data/2024年度基礎単価01.mdb|T110_202404_0000001",
                   "X11000001|標準基礎単価00001|/data/2025年度基礎単価01.mdb|T110_202504_0000001",
                   "X21000000|ﾕｰｻﾞｰ基礎単価00000|/data/ﾕｰｻﾞｰ基礎単価.mdb|T210_202404_0000001"}));
  // A successful store writes no log record and leaves the error number at 0.
  EXPECT_TRUE(records().isEmpty());
  EXPECT_EQ(g().intMainteErr, 0);
  expectClosed();
}

TEST_F(StoreTest, AutomaticallyTheNewRowsTakeTheFirstFreeNumbers) {
  openSysDb({{"X11000000", "標準基礎単価00000", "/d/a.mdb", "T110_202304_0000001", 0},
             {"X11000002", "標準基礎単価00002", "/d/b.mdb", "T110_202404_0000001", 0},
             {"X12000000", "標準損料単価00000", "/d/r.mdb", "T120_2023_001", 0},
             {"X12000001", "標準損料単価00001", "/d/r.mdb", "T120_2024_001", 0},
             {"X12000002", "標準損料単価00002", "/d/r.mdb", "T120_2024_002", 0}});
  setting(kBaseTab, "T110_202504_0000001", "/d/c.mdb");
  setting(kBaseTab, "T110_202505_0000001", "/d/c.mdb");
  setting(kRentalTab, "T120_2025_001", "/d/s.mdb");

  store(true);

  EXPECT_EQ(records(), QStringList());
  // The stored rows keep their numbers. The new base rows take the free numbers 00001 and 00003 in
  // grid order, and the rental row takes its first free number, 00003.
  EXPECT_EQ(s000Rows(kFields),
            QStringList({"X11000000|標準基礎単価00000|/d/a.mdb|T110_202304_0000001",
                         "X11000001|標準基礎単価00001|/d/c.mdb|T110_202504_0000001",
                         "X11000002|標準基礎単価00002|/d/b.mdb|T110_202404_0000001",
                         "X11000003|標準基礎単価00003|/d/c.mdb|T110_202505_0000001",
                         "X12000000|標準損料単価00000|/d/r.mdb|T120_2023_001",
                         "X12000001|標準損料単価00001|/d/r.mdb|T120_2024_001",
                         "X12000002|標準損料単価00002|/d/r.mdb|T120_2024_002",
                         "X12000003|標準損料単価00003|/d/s.mdb|T120_2025_001"}));
  EXPECT_TRUE(records().isEmpty());
  expectClosed();
}

TEST_F(StoreTest, TheUnitPricesCountAsChangedWhenCandidatesWereTaken) {
  struct Case {
    const char* what;
    int TanSS0, TanSS1, SonSS0, SonSS1;
    bool changed;
  };
  // As stored below: SS(0) 1 row, SS0(0) 2 rows, SS(1) none, SS0(1) 1 row.
  const Case cases[] = {
      {"as loaded", 1, 2, 0, 1, false},
      {"a base candidate set", 2, 1, 0, 1, true},
      {"a base row moved back", 1, 3, 0, 1, false},
      {"the rental candidates set", 1, 2, 1, 0, true},
  };
  openSysDb({});
  // One row in the base candidate grid, so the recorded count 1 matches the as-loaded case.
  screen.grids.SS[kBaseTab].setMaxRows(1);
  screen.grids.SS[kBaseTab].SetText(1, 1, "候補");
  setting(kBaseTab, "T110_202404_0000001", "/d/a.mdb");
  setting(kBaseTab, "T110_202405_0000001", "/d/a.mdb");
  setting(kRentalTab, "T120_2024_001", "/d/r.mdb");
  // In these cases the flag is raised when a candidate grid now holds fewer rows than recorded, or
  // a settings grid holds more. Equal counts, or a settings grid that shrank, leave it false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString msg;
    // Each store closes the system slot, so S000 is reopened before every case.
    ASSERT_EQ(s000opn(msg), 0);
    // Cleared before each case, because the store only ever sets it.
    g().blnTankaChange = false;
    screen.TanSS0 = c.TanSS0;
    screen.TanSS1 = c.TanSS1;
    screen.SonSS0 = c.SonSS0;
    screen.SonSS1 = c.SonSS1;

    store(false);

    EXPECT_EQ(g().blnTankaChange, c.changed);
  }
  // Never cleared here.
  QString msg;
  ASSERT_EQ(s000opn(msg), 0);
  store(false);
  EXPECT_TRUE(g().blnTankaChange);
}

class FailingStoreTest : public StoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailingStoreTest, ARowThatCannotBeSavedLeavesEveryStoredRowAsItWas) {
  // The required I011 makes the database refuse the new row, so the store fails after it has
  // begun.
  openStrictSysDb(kStored);
  const QStringList before = s000Rows(kFields);
  screen.TanSS1 = -1;  // a candidate was taken
  setting(kBaseTab, "T110_202504_0000001", "/data/2025年度基礎単価01.mdb");

  store(GetParam());

  // Nothing changed in either mode, although in manual mode the base rows would otherwise have
  // been replaced.
  EXPECT_EQ(s000Rows(kFields), before);
  // One record: kind 2, the system file, table S000, the database's error 3314 with its message
  // about I011, and status 1.
  EXPECT_EQ(records(), QStringList({"2|" + sysDb() +
                                    "|S000||ﾚｺｰﾄﾞの更新|3314=フィールド 'I011' には値を入力して"
                                    "ください。|1"}));
  // A refused save leaves -2, while the runtime error below leaves its own error number.
  EXPECT_EQ(g().intMainteErr, -2);
  // The flag stays false, although TanSS1 = -1 would have raised it on success.
  EXPECT_FALSE(g().blnTankaChange);
  expectClosed();
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingStoreTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Automatic" : "OnScreen");
});

TEST_F(StoreTest, ARuntimeErrorIsRecordedWithNothingStored) {
  openSysDb(kStored);
  const QStringList before = s000Rows(kFields);
  setting(kBaseTab, "T110_202404_0000001", "/data/2024年度基礎単価01.mdb");
  // 300 characters exceed the size of A011. The first row fits, so only the second row fails.
  setting(kBaseTab, "T110_202504_0000001", "/data/" + QString(300, QChar(u'長')) + ".mdb");

  store(false);

  EXPECT_EQ(s000Rows(kFields), before);
  // A runtime error is logged with empty file and table columns, the action ｼｽﾃﾑ設定 and the error's
  // description.
  EXPECT_EQ(records(), QStringList({"2||||ｼｽﾃﾑ設定|" +
                                    db::errorDescription(db::kErrFieldTooSmall, "A011") + "|1"}));
  EXPECT_EQ(g().intMainteErr, db::kErrFieldTooSmall);
  expectClosed();
}

}  // namespace
