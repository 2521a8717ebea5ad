// Registration of a processed file in this installation's download list.

#include "datafiles_fixture.h"

#include "common/download.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"
#include "update/maintedatreg.h"

#include "sample/databases.h"

#include <QDir>
#include <QFile>

using namespace vqm;

namespace {

const QDateTime kDelivered(QDate(2024, 6, 1), QTime(10, 0));

class MaintedatregTest : public updatetest::DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    g().ProCode = 123;
    mente = path("mente/");
    QDir().mkpath(mente + "差分");
  }

  QString password() const { return vqmtest::testPassword(siblingW ? "W.sibling" : "W"); }

  // The maker's list: 0013.lzh in 差分, Vq標準.lzh in the source folder itself.
  void supplied(const QString& name, const QString& rootFolder = "") {
    sample::createSuppliedList(mente + name, password(),
                               {{"0013.lzh", "差分/", kDelivered, 40960},
                                {"Vq標準.lzh", rootFolder, kDelivered, 81920},
                                {"0013.lzh", "差分/", kDelivered.addDays(1), 1}});
  }

  QString local(const QString& name = "000123.mdb") const { return path("root/") + name; }

  // The local list's T000 rows on Key00: L000, M013, M014, D000, L001, D002.
  QStringList rows(const QString& name = "000123.mdb") {
    db::Workspace ws;
    db::Database d = ws.openDatabase(local(name), false, false, password());
    db::Recordset rs = d.openRecordset("T000");
    rs.setIndex("Key00");
    QStringList out;
    if (rs.recordCount() > 0) {
      for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (const char* f : {"L000", "M013", "M014", "D000", "L001", "D002"}) {
          const QVariant v = rs.value(QLatin1String(f));
          cells << (f[0] == 'D' ? v.toDateTime().toString("yyyy-MM-dd") : v.toString());
        }
        out << cells.join('|');
      }
    }
    ws.close();
    return out;
  }

  QString mente;
  bool siblingW = false;
};

TEST_F(MaintedatregTest, TheFirstCallMakesTheLocalListAndLaterCallsAddOrRefresh) {
  supplied("000123.mdb");
  maintedatreg(mente, 0, 1, mente + "差分/0013.lzh");
  EXPECT_TRUE(g().blnDownDb);
  // Only the first row of the maker's list that names the file counts.
  EXPECT_EQ(rows(), QStringList({"1|0013.lzh|差分/|2024-06-01|40960|2024-05-15"}));

  clock->setNow(kStart.addDays(3));
  maintedatreg(mente, 0, 2, mente + "VQ標準.LZH");
  maintedatreg(mente, 0, 1, mente + "差分/0013.lzh");
  EXPECT_EQ(rows(), QStringList({"1|0013.lzh|差分/|2024-06-01|40960|2024-05-18",
                                 "2|Vq標準.lzh||2024-06-01|81920|2024-05-18"}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(g().dbSlot[26].isSet());
  EXPECT_FALSE(g().dbSlot[126].isSet());
}

TEST_F(MaintedatregTest, AppendsAfterTheLastRowOfAnExistingList) {
  supplied("000123.mdb");
  sample::createLocalList(local(), password(), {});
  db::Workspace ws;
  db::Database d = ws.openDatabase(local(), false, false, password());
  d.execute("UPDATE T000 SET L000 = 41");
  ws.close();
  maintedatreg(mente, 0, 1, mente + "差分/0013.lzh");
  const QStringList r = rows();
  ASSERT_EQ(r.size(), 2);
  EXPECT_TRUE(r[1].startsWith("42|0013.lzh|"));
}

// Lists of the old platform say "\" for the list's own folder and "\" between parts.
TEST_F(MaintedatregTest, FoldersMatchWhicheverSeparatorTheListUses) {
  sample::createSuppliedList(mente + "000123.mdb", password(),
                             {{"A.lzh", "\\", kDelivered, 1}, {"B.lzh", "差分\\", kDelivered, 2}});
  maintedatreg(mente, 0, 1, mente + "a.lzh");
  maintedatreg(mente, 0, 1, mente + "差分/b.lzh");
  EXPECT_EQ(rows(), QStringList({"1|A.lzh|\\|2024-06-01|1|2024-05-15",
                                 "2|B.lzh|差分\\|2024-06-01|2|2024-05-15"}));
}

TEST_F(MaintedatregTest, AFileTheListDoesNotNameChangesNothing) {
  supplied("000123.mdb");
  maintedatreg(mente, 0, 1, mente + "0013.lzh");          // in another folder
  maintedatreg(mente, 0, 1, path("elsewhere/0013.lzh"));  // outside the source folder
  EXPECT_TRUE(rows().isEmpty());
}

TEST_F(MaintedatregTest, WithoutTheMakersListNothingIsMade) {
  g().blnDownDb = true;  // as the window's set-up may have left it
  maintedatreg(mente, 0, 1, mente + "差分/0013.lzh");
  EXPECT_FALSE(QFile::exists(local()));
  EXPECT_TRUE(boxes.empty());
}

// On a resume the command line holds the row to resume from, not the folder.
TEST_F(MaintedatregTest, AResumeTakesTheMaintenanceFolder) {
  supplied("000123.mdb");
  g().panel.Lab0 = -1;
  g().strMainte[2] = path("mente");
  maintedatreg("5", 0, 5, mente + "差分/0013.lzh");
  EXPECT_EQ(rows().size(), 1);
}

// The template stands in for the per-user list; the sibling's editions prefix the local list.
TEST_F(MaintedatregTest, TheEditionNamesTheListsAndTheirPassword) {
  g().ProKubu = 3;
  siblingW = true;
  supplied("pqnw000000.mdb");
  maintedatreg(mente, 0, 1, mente + "差分/0013.lzh");
  EXPECT_FALSE(QFile::exists(local()));
  EXPECT_EQ(rows("pqnw000123.mdb").size(), 1);
}

// A file applied but not registered would be applied again by the next run: the failure fails
// the run, whose escape backup is then written back, and its record names the list.
TEST_F(MaintedatregTest, AListThatCannotBeOpenedFailsTheRunAndIsNamedInItsRecord) {
  supplied("000123.mdb");
  sample::createLocalList(local(), "not the password", {});
  maintedatreg(mente, 2, 1, mente + "差分/0013.lzh");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_TRUE(boxes[0].text.endsWith(":3031")) << boxes[0].text.toStdString();
  EXPECT_EQ(g().intMainteErr, 3031);
  EXPECT_EQ(records(),
            QStringList{"2|" + local() +
                        "||ﾀﾞｳﾝﾛｰﾄﾞﾘｽﾄ登録|ｺｰﾄﾞ=3031 内容=パスワードが正しくありません。|1"});
  EXPECT_FALSE(g().dbSlot[26].isSet());
  EXPECT_FALSE(g().dbSlot[126].isSet());
}

}  // namespace
