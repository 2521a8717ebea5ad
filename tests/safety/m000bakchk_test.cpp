// The test before a backup: damaged files found, set aside in the quarantine archive,
// salvaged into a whole file or reported as not repaired.

#include "safety/m000bakchk.h"

#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"

#include "data_fixture.h"
#include "support/sysdb_fixture.h"
#include "support/unprivileged.h"

#include "lha/lha.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

using vqm::g;

// The advice to restore that closes both the "may be damaged" list and the "could not be repaired"
// list.
const QString kAdvice =
    "\r\n\r\nﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙがある場合ﾘｽﾄｱをお勧めします。\r\n"
    "起動ﾒﾆｭｰの[ﾒﾝﾃﾅﾝｽ]を実行し[その他の処理を実行する]を選択して[ﾘｽﾄｱ]を実行してください。";

class BakChkTest : public safetytest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Operation 30 is the backup. The folder is padded with spaces, yet the tests expect the
    // quarantine archive at the unpadded path.
    g().panel.Lab0 = 30;  // operation 30, backup
    ASSERT_TRUE(QDir().mkpath(path("back")));
    g().panel.ImText0(30).setText(" " + path("back") + " ");
    quarantine = path("back/VQBrake.lzh");
  }

  QStringList titles() const {
    QStringList out;
    for (const ui::Box& b : boxes) out << b.title;
    return out;
  }

  QString quarantine;
  // -9 is a value the routine does not set, so the tests can see that err was written.
  int err = -9;
  QString msg;
};

TEST_F(BakChkTest, SoundFilesWithAnyLetterPassWithoutABox) {
  const QString list = makeData("a.mdb", "") + "|" + makeData("s.mdb", "S") + "|" +
                       makeData("n.mdb", "N") + "|" + path("Vqm.Mdb") + "|";
  // The list holds '|'-terminated paths. The files use no password, the "S" and "N" letters and
  // the open log itself, and all of them must pass in silence.
  vqm::M000BakChk(list, err, 0, msg);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(msg.isEmpty());
  EXPECT_TRUE(boxes.empty());
  // The live log slot stays usable.
  EXPECT_TRUE(g().dbSlot[vqm::slotLog].isOpen());
}

TEST_F(BakChkTest, ADamagedFileDeclinedStopsTheBackup) {
  const QString good = makeData("good.mdb", "A");
  const QString bad = makeData("bad.mdb", "A", 400);
  damagePage(bad, -3);
  // Answers go to the boxes in order: OK for the open error, then No to the repair question. The
  // last two boxes only inform, so four boxes appear.
  answers = {ui::vbOK, ui::vbNo};

  vqm::M000BakChk(good + "|" + bad + "|", err, 0, msg);

  EXPECT_EQ(err, 1);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(titles(), QStringList({"ﾌｧｲﾙｴﾗｰ", "確認", "確認", "確認"}));
  EXPECT_TRUE(boxes[0].text.startsWith("ﾌｧｲﾙ[" + bad + "]のｵｰﾌﾟﾝに失敗しました。\r\n    "));
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  EXPECT_EQ(boxes[1].text, "修復を実行しますか？");
  EXPECT_EQ(boxes[1].style, ui::vbYesNo | ui::vbQuestion);
  EXPECT_EQ(boxes[2].text, bad + "\r\n\r\nこれらのﾌｧｲﾙは破損している可能性があります。" + kAdvice);
  EXPECT_EQ(boxes[2].style, ui::vbExclamation);
  EXPECT_EQ(boxes[3].text, "ﾊﾞｯｸｱｯﾌﾟを中止します。");
  EXPECT_EQ(boxes[3].style, ui::vbInformation);
  EXPECT_FALSE(QFile::exists(quarantine));
}

TEST_F(BakChkTest, ADamagedIndexIsQuarantinedAndSalvagedWhole) {
  const QString bad = makeData("bad.mdb", "C", 400);
  // Only the Key00 rows are kept: the Key01 dump, the index names and the integrity result change
  // once the new index is damaged.
  const QStringList rows = contents(bad, "C").mid(0, 400);
  // The last page belongs to the index added after the rows, so every row can still be salvaged.
  damagePage(bad, addLastIndex(bad, "C"));
  QFile original(bad);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray damaged = original.readAll();
  original.close();
  {
    // A file already at the quarantine name must be replaced by an archive that holds only
    // bad.mdb.
    QFile old(quarantine);  // a previous repair's archive is replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  // Preset to 7 to show that a successful check clears it to 0.
  g().intMainteErr = 7;
  // OK for the open error, Yes to repair and Yes to set the damaged file aside, which gives three
  // boxes.
  answers = {ui::vbOK, ui::vbYes, ui::vbYes};

  vqm::M000BakChk(bad + "|", err, 0, msg);

  ASSERT_EQ(err, 0) << msg.toStdString();
  EXPECT_EQ(g().intMainteErr, 0);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, "破損ﾌｧｲﾙを待避しますか？\r\n\r\n破損ﾌｧｲﾙは[" + quarantine +
                               "]へ圧縮して保存されます。");
  EXPECT_EQ(contents(bad, "C").mid(0, 400), rows);
  EXPECT_EQ(contents(bad, "C").last(), "ok");
  EXPECT_EQ(safetytest::archiveNames(quarantine), QStringList({"bad.mdb"}));
  QDir out(path("out"));
  ASSERT_TRUE(out.mkpath("."));
  lha::extract(quarantine, out.path());
  QFile kept(out.filePath("bad.mdb"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The archive keeps the damaged file byte for byte, as it was before the repair.
  EXPECT_EQ(kept.readAll(), damaged);
  // Neither a temporary archive nor a temporary data file may remain beside its target.
  EXPECT_FALSE(QFile::exists(path("back/VQBrake.New")));
  EXPECT_FALSE(QFile::exists(path("bad.New")));
}

// A backup folder that another user's link takes, leading to a folder of the administrator's:
// the quarantine archive is not written through it, and the question that follows names the
// link. Declined, the damaged file stays as it was.
TEST_F(BakChkTest, AQuarantineThatALinkKeepsOutNamesTheLink) {
  // Only root can give the link to another user with lchown.
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  const QString bad = makeData("bad.mdb", "C", 400);
  damagePage(bad, addLastIndex(bad, "C"));
  ASSERT_TRUE(QDir(path("back")).removeRecursively());
  ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
  const QByteArray link = QFile::encodeName(path("back"));
  ASSERT_EQ(::symlink(QFile::encodeName(path("elsewhere")).constData(), link.constData()), 0);
  ASSERT_EQ(::lchown(link.constData(), 65533, 65533), 0);  // a user with no account
  // The fourth answer declines the repair that the failed quarantine asks about.
  answers = {ui::vbOK, ui::vbYes, ui::vbYes, ui::vbNo};

  vqm::M000BakChk(bad + "|", err, 0, msg);

  ASSERT_GE(boxes.size(), 4u);
  EXPECT_EQ(boxes[3].text, "ﾌｧｲﾙ[" + bad + "]の待避に失敗しました。\r\n[" + path("back") +
                               "]へのｱｸｾｽが拒否されました。\r\nこのﾌｧｲﾙを修復しますか？");
  // No archive is written through the link into the folder it points to.
  EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());
}

TEST_F(BakChkTest, LostRowsAreReportedNotRepairedAndTheFileIsKept) {
  const QString bad = makeData("bad.mdb", "", 400);
  // An early page is damaged rather than the trailing index, so rows are lost and salvage cannot
  // make the file whole.
  damagePage(bad, 4);
  QFile original(bad);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray damaged = original.readAll();
  original.close();
  // No declines the quarantine. The boxes are then the error, repair, set aside, the not-repaired
  // report and the stop.
  answers = {ui::vbOK, ui::vbYes, ui::vbNo};

  vqm::M000BakChk(bad + "|", err, 0, msg);

  EXPECT_EQ(err, 1);
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_TRUE(boxes[3].text.startsWith(bad + "\r\n    失われたもの: "))
      << boxes[3].text.toStdString();
  EXPECT_TRUE(boxes[3].text.endsWith("\r\n\r\nこれらのﾌｧｲﾙは修復できませんでした。" + kAdvice));
  EXPECT_EQ(boxes[4].text, "ﾊﾞｯｸｱｯﾌﾟを中止します。");
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.readAll(), damaged);
  EXPECT_FALSE(QFile::exists(quarantine));
}

// The repair writes only files of its own making: a damaged file whose name looks like a
// temporary name is repaired, not removed, and files of such names beside it stay.
TEST_F(BakChkTest, TheRepairTouchesNoFileButTheOneItRepairs) {
  ASSERT_TRUE(QDir().mkpath(path("data")));
  QStringList damaged;
  std::vector<QStringList> rows;
  // Two of these names look like temporary names ("x.New", "Newdata"), yet they must be repaired
  // as data.
  for (const char* name : {"data/x.New", "data/Newdata", "data/plain"}) {
    const QString file = makeData(name, "A", 400);
    rows.push_back(contents(file, "A").mid(0, 400));
    damagePage(file, addLastIndex(file, "A"));
    damaged << file;
  }
  // Files that the routine did not make, whose names resemble its temporary names; each must keep
  // its bytes.
  const std::vector<std::pair<QString, QByteArray>> strangers = {
      {path("data/New"), "the user's"},
      {path("data/Newin"), "n"},
      {path("data/x.mdb"), "x"},
      {path("back/VQBrake.New"), "kept"}};
  for (const auto& [file, bytes] : strangers) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  answers = {ui::vbOK, ui::vbYes, ui::vbYes};

  vqm::M000BakChk(damaged.join('|') + "|", err, 0, msg);

  ASSERT_EQ(err, 0) << msg.toStdString();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(damaged[static_cast<qsizetype>(i)].toStdString());
    EXPECT_EQ(contents(damaged[static_cast<qsizetype>(i)], "A").mid(0, 400), rows[i]);
  }
  for (const auto& [file, bytes] : strangers) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_EQ(f.readAll(), bytes);
  }
  // No file is added or removed in the data folder beyond the six named here.
  EXPECT_EQ(QDir(path("data")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"New", "Newdata", "Newin", "plain", "x.mdb", "x.New"}));
  EXPECT_EQ(QDir(path("back")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"VQBrake.lzh", "VQBrake.New"}));
  // The quarantine archive takes the damaged files in the order of the list and holds no other
  // file.
  EXPECT_EQ(safetytest::archiveNames(quarantine), QStringList({"x.New", "Newdata", "plain"}));
}

}  // namespace
