// Deletion to the trash, whence the file can be put back, and for good; failures logged.

#include "safety/m000del.h"

#include "common/panel.h"
#include "common/slots.h"
#include "common/state.h"

#include "data_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using vqm::g;

// Each test points XDG_DATA_HOME at its own temporary directory, so a move to the trash lands
// under dataHome_ in Trash/files and Trash/info. TearDown puts the earlier value back before the
// base class tears down, which is the reverse of the order SetUp used.
class DeleteTest : public safetytest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    oldDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", oldDataHome_);
    DataTest::TearDown();
  }

  // The file's content is "data of " plus its name, so a file brought back from the trash can be
  // checked byte for byte. The full path is returned.
  QString write(const QString& name) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data of " + name.toUtf8());
    return path(name);
  }

  QTemporaryDir dataHome_;
  QByteArray oldDataHome_;
};

TEST_F(DeleteTest, ToTheTrashCanBeUndone) {
  const QString file = write("2024年度基礎単価.mdb");
  // Option 320 chooses the trash and option 321 chooses deletion for good, as the cases below pair
  // them.
  g().panel.Option4(320).setChecked(true);

  vqm::m000del(file + "|");

  EXPECT_EQ(records(), QStringList({"22|" + file + "|ゴミ箱へ移動 開始||0",
                                    "22|" + file + "|ゴミ箱へ移動 終了||0"}));
  EXPECT_FALSE(QFile::exists(file));
  // The trashed file keeps its own name, and a .trashinfo record with that name sits beside it
  // under Trash/info.
  const QString trashed = dataHome_.path() + "/Trash/files/2024年度基礎単価.mdb";
  ASSERT_TRUE(QFile::exists(trashed));
  EXPECT_TRUE(QFile::exists(dataHome_.path() + "/Trash/info/2024年度基礎単価.mdb.trashinfo"));
  ASSERT_TRUE(QFile::rename(trashed, file));  // what a file manager's restore does
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("data of 2024年度基礎単価.mdb"));
}

TEST_F(DeleteTest, AFileThatCannotGoIsLoggedFailsTheRunAndTheNextOneStillGoes) {
  struct Case {
    int button;
    QString name;
  };
  for (const Case& c : {Case{320, "ゴミ箱へ移動"}, Case{321, "完全に削除"}}) {
    SCOPED_TRACE(c.button);
    // The log is emptied and intMainteErr reset to 0 so the second method is judged on its own
    // records.
    g().dbSlot[vqm::slotLog].execute("DELETE FROM T000");
    g().intMainteErr = 0;
    const QString missing = path("gone.mdb");
    const QString file = write("b.mdb");
    g().panel.Option4(c.button).setChecked(true);

    // The missing file comes first: its failure record and its end record both end in 1, and the
    // next file is still processed and deleted.
    vqm::m000del(missing + "|" + file + "|");

    EXPECT_EQ(records(),
              QStringList({"22|" + missing + "|" + c.name + " 開始||0",
                           "22|" + missing + "||ﾌｧｲﾙ [" + missing + "] の削除に失敗しました。|1",
                           "22|" + missing + "|" + c.name + " 終了||1",
                           "22|" + file + "|" + c.name + " 開始||0",
                           "22|" + file + "|" + c.name + " 終了||0"}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(g().intMainteErr, -1);  // the run ends abnormally
  }
}

// With neither method checked, one box reports delm = -1 and the file stays.
TEST_F(DeleteTest, NoMethodChosenWarnsAndDeletesNothing) {
  const QString file = write("c.mdb");
  g().panel.Option4(320).setChecked(false);
  g().panel.Option4(321).setChecked(false);

  vqm::m000del(file + "|");

  EXPECT_TRUE(QFile::exists(file));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "予期しない select 文です。[vqmm000] 22 (m000del) delm = -1");
}

}  // namespace
