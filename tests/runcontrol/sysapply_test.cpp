// A unit-price revision in an edition that leaves the choice of data sets to the tool, started
// through Main as the suite's main program chains it ("r2"): the data sets of the new yearly
// file join the system settings without a window, beside the ones stored before, and the
// labour-rate texts are made in the edition's own folder.

#include "common/state.h"
#include "support/installation.h"
#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "sample/databases.h"
#include "sample/installation.h"

#include "run_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vqm;
using namespace vqmtest;

namespace {

class SettingsAppliedRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The same installation, of an edition whose settings the tool applies by itself.
    ASSERT_TRUE(QDir(path("sample")).removeRecursively());
    ASSERT_NO_THROW(sample::buildInstallation(path("sample"), samplePasswords(), 3));
    // Only the yearly files: what the settings do after them is the point here.
    for (const QString file : {"基礎単価追加01.mdb", "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb"}) {
      QFile::remove(layout().addedDir() + "/" + file);
    }
  }

  // The setting rows of the unit-price data sets as "A000|file name|A012".
  QStringList settingRows() const {
    db::Workspace ws;
    db::Database d = ws.openDatabase(layout().sysDb(), false, true, testPassword("S"));
    QStringList out;
    for (const auto& row :
         d.query("SELECT A000, A011, A012 FROM S000 WHERE A000 LIKE 'X%' ORDER BY A000").rows) {
      out << row[0].toString() + "|" + QFileInfo(row[1].toString()).fileName() + "|" +
                 row[2].toString();
    }
    ws.close();
    return out;
  }
};

TEST_F(SettingsAppliedRun, TheNewDataSetsJoinTheSettingsWithoutAWindow) {
  const QStringList stored = settingRows();
  holdLock(2);
  g().callees = RunCallees{};

  const MainResult result = startTool("r2 %1");

  EXPECT_TRUE(result.endProcess);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
  EXPECT_EQ(g().ProKubu, 3);
  EXPECT_TRUE(g().blnSysAuto);
  // The first free numbers: the sample's settings are numbered from 1.
  EXPECT_EQ(
      settingRows(),
      QStringList({"X11000000|2025年度基礎単価01.mdb|T110_202504_0000001"}) + stored.mid(0, 3) +
          QStringList({"X11000004|2025年度基礎単価01.mdb|T110_202504_0000002"}) + stored.mid(3));
  const QStringList log = records(1);
  const qsizetype start = log.indexOf("2|0||||ｼｽﾃﾑ設定　開始|");
  ASSERT_GE(start, 0) << log.join("\n").toStdString();
  EXPECT_EQ(log.value(start + 1), "2|0||||ｼｽﾃﾑ設定　終了|") << log.join("\n").toStdString();
  for (const QString& record : log)
    EXPECT_NE(record.section('|', 1, 1), "1") << record.toStdString();
  // The edition's folder of the maker's data is where the tool looks for it: the component is
  // asked there for the labour-rate texts of each table.
  const QStringList asked =
      QString::fromUtf8(contents(layout().recordFile))
          .split('\n')
          .filter("VqComponent\tShow_Kihon\t{\"モード\":\"Vq標準テキスト作成_読込\"");
  EXPECT_EQ(asked.size(), 4) << contents(layout().recordFile).toStdString();
}

}  // namespace
