// The district update run: archives unpacked and applied from the work folder, design documents
// put into place, files of all kinds taken kind by kind, the compaction of a large user file in
// editions 15 and 18, and the download-list registration of each processed file.

#include "diff_fixture.h"

#include "common/download.h"
#include "common/edition.h"
#include "common/slots.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"
#include "update/mainte.h"
#include "update/maintetiku.h"

#include "lha/lha.h"
#include "sample/databases.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using updatetest::DiffTest;

namespace {

const QString kEndRecord = "6|||終了||0";

class TikuTest : public DiffTest {
 protected:
  void SetUp() override {
    DiffTest::SetUp();
    district = source + "地区/";
    QDir().mkpath(district);
    ui::Sheet& grid = g().panel.loadSS(6);
    grid.setMaxCols(4);
    grid.setMaxRows(1);
    g().Command = "r6 " + source;
    g().callees.M200Mnt = [this](const QString& file, QString& other, QString& target,
                                 QString& link, int& kindPos, int tiku, int kind) {
      return hierarchy(file, other, target, link, kindPos, tiku, kind);
    };
    g().callees.M000Cmp = [this](int ind, const QString& list) {
      calls << "cmp " + QString::number(ind) + " " + list + (userOpen() ? " open" : " closed");
      if (compactionFails) g().intMainteErr = 3049;
    };
    g().callees.fileLength = [this](const QString& file) {
      return file == userFile ? userLength : QFileInfo(file).size();
    };
  }

  // The stand-in of the hierarchy maintenance: a file named "全*" carries every kind, one a
  // call; "失敗*" fails.
  int hierarchy(const QString& file, QString& other, QString& target, QString& link, int& kindPos,
                int tiku, int kind) {
    const QString name = QFileInfo(file).fileName();
    entered << kindPos;
    if (name.startsWith("全")) {
      kindPos = kindPos > 11 ? 0 : kindPos;
      ++kindPos;
    } else {
      kindPos = 0;
    }
    calls << QStringList{name,
                         other == stdFile ? "std" : other,
                         target == userFile ? "user" : target,
                         link,
                         QString::number(kindPos),
                         QString::number(tiku),
                         QString::number(kind),
                         userOpen() ? "open" : "closed"}
                 .join('|');
    if (calls.size() == cancelAt) g().intCancel = -1;
    if (name.startsWith("失敗")) {
      g().intMainteErr = -1;
      kindPos = 0;
      return -1;
    }
    return 0;
  }

  static bool userOpen() {
    const db::Database& d = g().dbSlot[slotUser];
    return d.isSet() && d.isOpen();
  }

  // A district file of the user side in the district folder.
  QString districtFile(const QString& name) {
    const QString file = makeFile("stage/" + name, "C", "基本_ﾕｰｻﾞｰ", {});
    QFile::remove(district + name);
    QFile::rename(file, district + name);
    return district + name;
  }
  QString designFile(const QString& name) {
    const QString file = makeFile("stage/" + name, "A", "設計書", {});
    QFile::remove(district + name);
    QFile::rename(file, district + name);
    return district + name;
  }
  // The archive name + ".lzh" holding name + ".mdb".
  QString archive(const QString& name) {
    const QString database = makeFile("stage/" + name + ".mdb", "C", "基本_ﾕｰｻﾞｰ", {});
    const QString a = district + name + ".lzh";
    QFile::remove(a);
    lha::addFile(a, database);
    QFile::remove(database);
    return a;
  }
  void addRows(const QStringList& files) {
    ui::Sheet& grid = g().panel.SS(6);
    for (const QString& file : files) {
      const int row = grid.MaxRows();
      grid.setMaxRows(row + 1);
      grid.SetText(1, row, file);
      grid.SetText(3, row, stdFile);
      grid.SetText(4, row, userFile);
    }
  }
  // Editions 15 and 18 keep their download lists under the sibling program's password.
  static QString listLetter() { return siblingEdition() ? "W.sibling" : "W"; }
  // The maker's download list naming the files.
  void supplyList(const QStringList& files) {
    QStringList names;
    for (const QString& f : files) names << QFileInfo(f).fileName();
    supplyListOf("地区/", names, listLetter());
  }
  void runMainte() {
    int mode = 6;
    int cdc = 0;
    Mainte(mode, cdc);
  }
  // The size lines of the weekday log.
  QStringList sizeLines() const {
    QStringList out;
    for (const QString& line : textLog().split('\n')) {
      if (line.contains("ﾕｰｻﾞｰのﾌｧｲﾙｻｲｽﾞ")) out << line.section("(", 1).chopped(3);
    }
    return out;
  }
  void edition(int proKubu, const QString& option) {
    g().ProKubu = proKubu;
    g().strIni[105] = option;
  }

  QString district;
  QStringList calls;
  QList<int> entered;  // the kind position each call of the hierarchy maintenance was given
  qint64 userLength = 1024 * 1024;
  bool compactionFails = false;
  qsizetype cancelAt = 0;  // the call during which Cancel is pressed
};

QString call(const QString& name, int kindPos, const QString& slot12 = "open") {
  return name + "|std|user||" + QString::number(kindPos) + "|-1|0|" + slot12;
}

// A design document first: nothing to measure until a district row has read its user file, so
// the end of its row writes no size line and compacts nothing.
TEST_F(TikuTest, DesignDocumentsArePutInPlaceAndArchivesAppliedFromTheWorkFolder) {
  edition(15, "1");
  const QString design = designFile("vq金入設計書01.mdb");
  const QString xyz = archive("xyz");
  const QString installedDesign = makeFile("root/data/vq設計書.mdb", "A", "設計書", {});
  registerTable("T000", installedDesign);
  supplyList({design, xyz});
  addRows({design, xyz});
  runMainte();
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(records(), (QStringList{"6|vq金入設計書01.mdb||開始||0",
                                    "6|vq金入設計書01.mdb||終了||0", kEndRecord}));
  EXPECT_EQ(calls, QStringList{call("xyz.mdb", 0)});
  EXPECT_EQ(bytes(path("root/data/vq金入設計書01.mdb")), bytes(design));
  EXPECT_TRUE(QFileInfo::exists(path("root/Sys/Temp/xyz.mdb")));
  EXPECT_EQ(registered(listLetter()), (QStringList{"vq金入設計書01.mdb", "xyz.lzh"}));
  EXPECT_EQ(sizeLines(), QStringList({"1", "1", "1"}));
  EXPECT_FALSE(g().dbSlot[slotUser].isSet() && g().dbSlot[slotUser].isOpen());
}

// Twelve calls for a file of all kinds; the compaction follows the first, the sixth and the
// twelfth kind only in editions 15 and 18 with the option on and a user file above 1.5 GiB.
TEST_F(TikuTest, AFileOfAllKindsIsCompactedAfterKindsOneSixAndTwelveWhenLarge) {
  const QString all = districtFile("全01.mdb");
  addRows({all});
  const QString cmp = "cmp 6 " + userFile + "| closed";
  struct Case {
    int edition;
    QString option;
    qint64 length;
    bool compacted;
    int sizeLines;
  };
  const Case cases[] = {
      {15, "1", tiku::kUserFileLimit + 1, true, 13 + 3 + 1},
      {18, "1", tiku::kUserFileLimit + 1, true, 13 + 3 + 1},
      {15, "1", tiku::kUserFileLimit, false, 13 + 1},
      {15, "0", tiku::kUserFileLimit + 1, false, 13},
      {10, "1", tiku::kUserFileLimit + 1, false, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::number(c.edition) + " " + c.option + " " + QString::number(c.length));
    calls.clear();
    QDir(path("logs")).removeRecursively();
    QDir().mkpath(path("logs"));
    edition(c.edition, c.option);
    userLength = c.length;
    runMainte();
    QStringList expected;
    for (int pos = 1; pos <= 12; ++pos) {
      expected << call("全01.mdb", pos);
      if (c.compacted && (pos == 1 || pos == 6 || pos == 12)) expected << cmp;
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(sizeLines().size(), c.sizeLines);
    EXPECT_EQ(sizeLines().value(0), c.length == tiku::kUserFileLimit ? "1536" : "1536.00000095367");
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

// A second file of all kinds starts again from the first kind.
TEST_F(TikuTest, EveryFileOfAllKindsIsTakenFromItsFirstKind) {
  addRows({districtFile("全01.mdb"), districtFile("全02.mdb")});
  runMainte();
  ASSERT_EQ(calls.size(), 24);
  EXPECT_EQ(entered.value(12), 0);
  EXPECT_EQ(calls[12], call("全02.mdb", 1));
  EXPECT_EQ(calls[23], call("全02.mdb", 12));
}

// The end of a row compacts a large user file on every fifth row.
TEST_F(TikuTest, TheEndOfEveryFifthRowCompactsALargeUserFile) {
  edition(18, "1");
  userLength = tiku::kUserFileLimit + 1;
  const QString one = districtFile("単01.mdb");
  for (const int rows : {4, 5}) {
    SCOPED_TRACE(rows);
    calls.clear();
    g().panel.SS(6).setMaxRows(1);
    addRows(QStringList(rows, one));
    runMainte();
    QStringList expected(rows, call("単01.mdb", 0));
    if (rows == 5) expected << "cmp 6 " + userFile + "| closed";
    EXPECT_EQ(calls, expected);
  }
}

// A file refused as newer is passed over, neither applied nor registered. A failure of the
// hierarchy maintenance or of a compaction stops the run before the next row, and a run that
// fails or is cancelled registers nothing: its escape backup is written back.
TEST_F(TikuTest, RefusedFilesAreNotRegisteredAndFailuresStopBeforeTheNextRow) {
  const QString good = districtFile("単01.mdb");
  const QString other = districtFile("単02.mdb");
  const QString failing = districtFile("失敗01.mdb");
  const QString newer = makeFile("stage/新01.mdb", "C", "基本_ﾕｰｻﾞｰ", {}, 3);
  QFile::rename(newer, district + "新01.mdb");
  supplyList({good, other, failing, district + "新01.mdb"});
  addRows({district + "新01.mdb", good});
  runMainte();
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_EQ(calls, QStringList{call("単01.mdb", 0)});
  EXPECT_EQ(registered(listLetter()), QStringList{"単01.mdb"});
  const QStringList r = records();
  ASSERT_EQ(r.size(), 2);
  EXPECT_TRUE(r[0].startsWith("6|" + district + "新01.mdb||ﾊﾞｰｼﾞｮﾝ比較|現在のﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝが"))
      << r[0];
  EXPECT_TRUE(r[0].endsWith("|0")) << r[0];
  EXPECT_EQ(r[1], kEndRecord);

  calls.clear();
  g().panel.SS(6).setMaxRows(1);
  addRows({other, failing, good});
  runMainte();
  EXPECT_EQ(g().intMainteErr, -1);
  EXPECT_EQ(calls, (QStringList{call("単02.mdb", 0), call("失敗01.mdb", 0)}));
  EXPECT_EQ(registered(listLetter()), QStringList{"単01.mdb"});

  // A cancel during the third kind ends the file there; nothing is registered.
  calls.clear();
  cancelAt = 3;
  g().panel.SS(6).setMaxRows(1);
  addRows({districtFile("全01.mdb"), good});
  runMainte();
  EXPECT_EQ(calls, (QStringList{call("全01.mdb", 1), call("全01.mdb", 2), call("全01.mdb", 3)}));
  EXPECT_EQ(registered(listLetter()), QStringList{"単01.mdb"});
  g().intCancel = 0;
  cancelAt = 0;

  // The compaction after the first kind fails: the file's other kinds are not applied.
  calls.clear();
  edition(15, "1");
  userLength = tiku::kUserFileLimit + 1;
  compactionFails = true;
  g().panel.SS(6).setMaxRows(1);
  addRows({districtFile("全01.mdb"), good});
  runMainte();
  EXPECT_EQ(g().intMainteErr, 3049);
  EXPECT_EQ(calls, (QStringList{call("全01.mdb", 1), "cmp 6 " + userFile + "| closed"}));
}

// A file applied but not registered would be applied again by the next run: the first
// registration that fails fails the run, once, and names the list; the run's escape backup then
// takes back what it applied.
TEST_F(TikuTest, AListThatCannotBeRegisteredIntoFailsTheRunOnce) {
  const QString first = districtFile("単01.mdb");
  const QString second = districtFile("単02.mdb");
  supplyList({first, second});
  const QString local = path("root/") + localDownloadListName();
  sample::createLocalList(local, "not the password", {});
  addRows({first, second});
  runMainte();
  EXPECT_EQ(calls, (QStringList{call("単01.mdb", 0), call("単02.mdb", 0)}));
  EXPECT_EQ(g().intMainteErr, 3031);
  const QStringList failed = records().filter("ﾀﾞｳﾝﾛｰﾄﾞﾘｽﾄ登録");
  EXPECT_EQ(failed.size(), 1) << failed.join("\n").toStdString();
  EXPECT_EQ(failed.filter("6|" + local + "|").size(), 1) << failed.join("\n").toStdString();
}

}  // namespace
