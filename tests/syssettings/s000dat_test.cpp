// The reader of a yearly standard unit-price file: which data sets it offers as candidates.

#include "syssettings/s000dat.h"

#include "common/slots.h"
#include "common/state.h"

#include "os/files.h"
#include "sample/tables.h"

#include "sys_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

using namespace vqm;

using Row = systest::DirectoryRow;

// Calls s000dat on its own SettingGrids and reads the candidates back from the grid that matches
// the kind.
class ReaderTest : public systest::SysTest {
 protected:
  // Reads a file of the kind in manual mode; the candidates as "name|ID|file".
  QStringList read(QString& file, int kind = kBaseFileKind, bool automatic = false) {
    // Sentinel values show whether s000dat wrote the name and key. It writes them only when
    // exactly one data set is offered.
    name = "unchanged";
    key = "unchanged";
    s000dat(grids, kind, automatic, file, name, key);
    // Every path out of s000dat, refusals included, must leave the scratch slot's database and
    // recordset released.
    EXPECT_FALSE(g().dbSlot[slotScratch].isSet());
    EXPECT_FALSE(g().rsSlot[slotScratch].isSet());
    QStringList out;
    // The candidates go to the candidate grid SS of the kind's tab, not to the settings grid SS0.
    const ui::Sheet& sheet = grids.SS[tabOfFileKind(kind)];
    for (int row = 1; row <= sheet.MaxRows(); ++row) {
      out << sheet.GetText(1, row) + "|" + sheet.GetText(2, row) + "|" + sheet.GetText(3, row);
    }
    return out;
  }

  // VQV.EXE as a script that records its arguments.
  void versionUpProgram() {
    // Each argument goes on its own line of the calls file. A single argument that contains spaces
    // therefore gives a single line.
    const QString script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + path("calls") + "'\n";
    ASSERT_TRUE(os::writeFileAtomic(path("VQV.EXE"), script.toUtf8()).ok());
    // Without the owner's execute bit, the script could not be started.
    QFile::setPermissions(path("VQV.EXE"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // What the program was called with, waiting a bounded moment for it to run.
  QString calls() {
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path("calls")) && timer.elapsed() < 10000) QThread::msleep(10);
    return vqmtest::readText(path("calls"));
  }

  SettingGrids grids;
  QString name;
  QString key;
};

TEST_F(ReaderTest, OffersEveryDataSetInKeyOrder) {
  const QString original =
      yearly(path("2014年度基礎単価01.mdb"), {{"基礎_201407_1234567_標準", 1, "7月"},
                                              {"基礎_201406_1234567_標準", 1, "6月"},
                                              {"損料_2014_001_標準", 1, "損料"}});
  QString file = original;

  // Keys sort 201406 before 201407, whatever the insertion order, and the rental row is not
  // offered for the base kind. The ID comes from the key: 基礎_201406_1234567_標準 gives
  // T110_201406_1234567.
  EXPECT_EQ(read(file), QStringList({"6月|T110_201406_1234567|" + original,
                                     "7月|T110_201407_1234567|" + original}));
  // With two candidates, the file path is kept and the name and key are not written.
  EXPECT_EQ(file, original);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(key, "unchanged");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReaderTest, ASingleDataSetIsHandedBackByNameAndKey) {
  const QString original =
      yearly(path("2014年度損料単価01.mdb"), {{"損料_2014_001_標準", 1, "損料_圧縮"}});
  QString file = original;

  // The rental key 損料_2014_001_標準 gives the ID T120_2014_001, and the name keeps its _圧縮 ending.
  EXPECT_EQ(read(file, kRentalFileKind), QStringList({"損料_圧縮|T120_2014_001|" + original}));
  EXPECT_EQ(name, "損料_圧縮");
  // The key handed back is the ID without its T120_ prefix.
  EXPECT_EQ(key, "2014_001");
}

TEST_F(ReaderTest, AReadOnlyFileGivesTheSameCandidatesAndStaysUnchanged) {
  const QString original =
      yearly(path("2014年度基礎単価01.mdb"), {{"基礎_201406_1234567_標準", 1, "6月"}});
  QFile::setPermissions(original, QFileDevice::ReadOwner);
  const QByteArray before = [&] {
    QFile f(original);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  QString file = original;

  EXPECT_EQ(read(file), QStringList({"6月|T110_201406_1234567|" + original}));
  QFile f(original);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // No lock file appears next to the database, so the file was not opened for writing.
  EXPECT_FALSE(QFile::exists(path("2014年度基礎単価01.ldb")));
}

TEST_F(ReaderTest, RowsThatNameNoOfferedDataSetArePassedOver) {
  const QString original =
      yearly(path("2014年度基礎単価01.mdb"), {{"基礎_201401_1234567_標準", 1, "1月_基準"},
                                              {"基礎_20140A_1234567_標準", 1, "文字"},
                                              {"基礎_201403_1234567_標準", 1, "3月_圧縮"},
                                              {"基礎_201405_1234567_標準", 1, "5月"},
                                              // Ends the scan: the rows after it are not read.
                                              {"基礎_201406-1234567_標準", 1, "区切り"},
                                              {"基礎_201407_1234567_標準", 1, "7月"}});
  QString file = original;

  // 1月_基準 ends in _基準 and 20140A is not all digits, so both are passed over. 3月_圧縮 is shown as 3月.
  EXPECT_EQ(read(file), QStringList({"3月|T110_201403_1234567|" + original,
                                     "5月|T110_201405_1234567|" + original}));
  EXPECT_EQ(file, original);
}

TEST_F(ReaderTest, AFileThatOffersNothingIsDroppedSilently) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      {"standard only", {{"基礎_201406_1234567_標準", 1, "6月_基準"}}},
      {"no data-set layout", {{"基礎_201406-1234567_標準", 1, "6月"}}},
      {"no rows", {}},
  };
  // Whether the file has only _基準 rows, a key without the data-set layout, or no rows, it comes
  // back as an empty path and no box is shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // yearly creates a new file, so the previous case's file is removed first.
    QFile::remove(path("y.mdb"));
    QString file = yearly(path("y.mdb"), c.rows);
    EXPECT_TRUE(read(file).isEmpty());
    EXPECT_EQ(file, "");
  }
  QString missing = path("2099年度基礎単価01.mdb");
  EXPECT_TRUE(read(missing).isEmpty());
  // A missing file is handled the same way: an empty path and no box.
  EXPECT_EQ(missing, "");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReaderTest, NewerDataIsToldOfAndDropsTheWholeFile) {
  QString file = yearly(path("2014年度基礎単価01.mdb"), {{"基礎_201406_1234567_標準", 1, "6月"},
                                                         {"基礎_201407_1234567_標準", 2, "7月"}});
  const QString original = file;

  // A single row of version 2 drops the whole file, including the valid 6月 row.
  EXPECT_TRUE(read(file).isEmpty());

  EXPECT_EQ(file, "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(boxes[0].style, ui::vbInformation);
  EXPECT_TRUE(boxes[0].text.startsWith(
      "現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝの標準基礎ﾃﾞｰﾀです。\r"
      "現在　 ｼｽﾃﾑﾊﾞｰｼﾞｮﾝ："));
  EXPECT_TRUE(boxes[0].text.endsWith(
      "\r対象　 ﾃﾞｰﾀ[" + original +
      "]   ﾊﾞｰｼﾞｮﾝ：2\r"
      "起動ﾒﾆｭｰよりﾒﾝﾃﾅﾝｽを実行してｼｽﾃﾑ更新によって最新のｼｽﾃﾑにﾊﾞｰｼﾞｮﾝｱｯﾌﾟしてください。"));
  EXPECT_EQ(beeps(), 1);
}

TEST_F(ReaderTest, OlderDataOffersTheVersionUpOfTheClosedFile) {
  versionUpProgram();
  // A Null version and version 0 both count as older data.
  for (const QVariant& version : {QVariant(), QVariant(0)}) {
    SCOPED_TRACE(version.toString().toStdString());
    boxes.clear();
    QFile::remove(path("calls"));
    QFile::remove(path("2014年度損料単価01.mdb"));
    QString file =
        yearly(path("2014年度損料単価01.mdb"), {{"損料_2014_001_標準", version, "損料"}});
    const QString original = file;
    bool closedWhenAsked = false;
    // Answers yes, and notes whether the scratch slot was already released when the question was
    // asked.
    g().boxes.setResponder([&](const ui::Box& box) {
      boxes.push_back(box);
      closedWhenAsked = !g().dbSlot[slotScratch].isSet();
      return int(ui::vbYes);
    });

    EXPECT_TRUE(read(file, kRentalFileKind).isEmpty());

    EXPECT_EQ(file, "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(closedWhenAsked);
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(boxes[0].style, ui::vbYesNo);
    EXPECT_TRUE(boxes[0].text.startsWith(
        "現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝの標準損料ﾃﾞｰﾀです。\r"));
    EXPECT_TRUE(boxes[0].text.endsWith("]   ﾊﾞｰｼﾞｮﾝ：0\r対象ﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝｱｯﾌﾟを実行しますか。"));
    // The program gets one argument: Ssonb, three spaces, then the file's path.
    EXPECT_EQ(calls(), "Ssonb   " + original + "\n");
  }
}

TEST_F(ReaderTest, OlderDataAnsweredNoStartsNothing) {
  versionUpProgram();
  answers = {ui::vbNo};
  QString file = yearly(path("2014年度基礎単価01.mdb"), {{"基礎_201406_1234567_標準", 0, "6月"}});

  EXPECT_TRUE(read(file).isEmpty());

  EXPECT_EQ(file, "");
  EXPECT_EQ(boxes.size(), 1u);
  // There is no calls file, so the program was never started.
  EXPECT_FALSE(QFile::exists(path("calls")));
}

TEST_F(ReaderTest, AVersionUpProgramThatCannotStartIsTold) {
  // No script is written in this test, so answering yes finds no program to start.
  answers = {ui::vbYes};
  QString file = yearly(path("2014年度基礎単価01.mdb"), {{"基礎_201406_1234567_標準", 0, "6月"}});

  read(file);

  ASSERT_EQ(boxes.size(), 2u);
  // A second box, marked critical, says the program could not start.
  EXPECT_EQ(boxes[1].text, "VQV.EXEを起動できません。");
  EXPECT_EQ(boxes[1].style, ui::vbCritical);
}

TEST_F(ReaderTest, ManuallyATableIdInTheSettingsGridIsChosenWhateverItsFile) {
  const QString first =
      yearly(path("2014年度基礎単価01.mdb"),
             {{"基礎_201406_1234567_標準", 1, "6月"}, {"基礎_201407_1234567_標準", 1, "7月"}});
  const QString second =
      yearly(path("2014年度基礎単価02.mdb"),
             {{"基礎_201408_1234567_標準", 1, "8月"}, {"基礎_201407_1234567_標準", 1, "7月"}});
  ui::Sheet& settings = grids.SS0[kBaseTab];
  settings.setMaxRows(1);
  // Only the table ID decides. The row's file, elsewhere.mdb, is neither of the files being read.
  settings.SetText(3, 1, "T110_201406_1234567");
  settings.SetText(4, 1, path("elsewhere.mdb"));

  QString file = first;
  // The first read offers only 7月, because 6月's ID is already in the settings grid.
  read(file);
  file = second;
  // A later read appends its candidates to those already shown. The same ID from two files gives
  // two rows, and with several candidates the file path is kept.
  EXPECT_EQ(read(file),
            QStringList({"7月|T110_201407_1234567|" + first, "7月|T110_201407_1234567|" + second,
                         "8月|T110_201408_1234567|" + second}));
  EXPECT_EQ(file, second);
}

TEST_F(ReaderTest, AutomaticallyARegisteredFileAndTableIdIsChosen) {
  const QString original =
      yearly(path("2014年度基礎単価01.mdb"),
             {{"基礎_201406_1234567_標準", 1, "6月"}, {"基礎_201407_1234567_標準", 1, "7月"}});
  // In automatic mode, a candidate is left out only when S000 registers this same file with its
  // table ID. 6月 is registered that way, while 7月 is registered with another file.
  openSysDb({{"X11000000", "標準基礎単価00000", original, "T110_201406_1234567", 0},
             {"X11000001", "標準基礎単価00001", path("other.mdb"), "T110_201407_1234567", 0}});
  grids.SS0[kBaseTab].setMaxRows(1);
  grids.SS0[kBaseTab].SetText(3, 1, "T110_201407_1234567");  // not looked at
  QString file = original;

  EXPECT_EQ(read(file, kBaseFileKind, true), QStringList({"7月|T110_201407_1234567|" + original}));
  // The system recordset is left on index Key00.
  EXPECT_EQ(g().rsSlot[slotSys].index(), "Key00");
}

TEST_F(ReaderTest, OtherKindsReadNothing) {
  QString file = path("2014年度基礎単価01.mdb");
  // These kinds return silently and leave the file path untouched.
  for (const int kind : {1, 21, 31}) {
    s000dat(grids, kind, false, file, name, key);
    EXPECT_EQ(file, path("2014年度基礎単価01.mdb"));
  }
  EXPECT_TRUE(boxes.empty());
  // Kind 25 shows an unexpected-select box and still leaves the file path untouched.
  s000dat(grids, 25, false, file, name, key);
  EXPECT_EQ(file, path("2014年度基礎単価01.mdb"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqms000] 1 (s000dat) ind = 25");
}

}  // namespace
