// Compaction in place: each file under the password its letter opens, nothing lost, the system
// and maintenance databases left alone, the first failure ending the list.

#include "safety/m000cmp.h"

#include "common/state.h"

#include "data_fixture.h"
#include "support/sysdb_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using vqm::g;

class CompactTest : public safetytest::DataTest {};

QString start(const QString& p) { return "33|" + p + "|最適化開始||0"; }
QString end(const QString& p) { return "33|" + p + "|最適化終了||0"; }

TEST_F(CompactTest, KeepsRowsIndexesPropertiesAndPasswordAndLeavesSystemFilesAlone) {
  const QString user = makeData("ユーザー.mdb", "C", 400);
  const QString plain = makeData("plain", "");
  const QString sys = path("VQSYS.MDB");
  vqmtest::createSysDb(sys, vqmtest::testPassword("L"));
  g().strSysDbPath[0] = sys;
  const QStringList before = contents(user, "C");
  {
    // Left by a killed run; then files of names the old naming rule would have taken.
    for (const char* name : {"ユーザー.mdb.VqmNew-k1LLed", "ユーザー.New", "New", "Newin"}) {
      QFile f(path(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
  }
  const QByteArray sysBytes = [&] {
    QFile f(sys);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // Rows deleted leave free pages that the compaction gives back.
  {
    db::Workspace ws;
    db::Database d = ws.openDatabase(user, false, false, vqmtest::testPassword("C"));
    d.execute("INSERT INTO T1 (ID, Name) SELECT ID + 1000, Name FROM T1");
    d.execute("DELETE FROM T1 WHERE ID > 1000");
    d.close();
  }
  const qint64 grown = QFileInfo(user).size();
  g().intMainteErr = -5;  // an earlier failure stays

  const QString vqm = path("Vqm.Mdb");
  vqm::M000Cmp(33, user + "|" + sys + "|" + vqm + "|" + plain + "|");

  EXPECT_EQ(records(), QStringList({start(user), end(user), start(sys), end(sys), start(vqm),
                                    end(vqm), start(plain), end(plain)}));
  EXPECT_EQ(g().intMainteErr, -5);
  EXPECT_EQ(contents(user, "C"), before);
  EXPECT_LT(QFileInfo(user).size(), grown);
  EXPECT_FALSE(QFile::exists(path("ユーザー.mdb.VqmNew-k1LLed")));
  for (const char* name : {"ユーザー.New", "New", "Newin"}) {
    EXPECT_TRUE(QFile::exists(path(name))) << name;
  }
  EXPECT_TRUE(QDir(path(".")).entryList({"*.VqmNew-*"}, QDir::Files | QDir::Hidden).isEmpty());
  QFile f(sys);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), sysBytes);
}

// The reason is the engine's, not an empty text.
TEST_F(CompactTest, AFileNoPasswordOpensEndsTheListWithFailureMinusOne) {
  const QString stranger = path("他社.mdb");
  vqmtest::createDatabase(stranger, "unknown", {});
  const QString next = makeData("next.mdb", "A");

  vqm::M000Cmp(4, stranger + "|" + next + "|");

  EXPECT_EQ(records(),
            QStringList({"4|" + stranger + "|最適化開始||0",
                         "4|" + stranger + "||ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [" + stranger +
                             "] のｵｰﾌﾟﾝに失敗しました。 [パスワードが正しくありません。]|1"}));
  EXPECT_EQ(g().intMainteErr, -1);
}

TEST_F(CompactTest, ADamagedFileIsLoggedWithItsErrorAndStaysAsItWas) {
  const QString file = makeData("broken.mdb", "", 400);
  damagePage(file, 6);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();

  vqm::M000Cmp(33, file + "|");

  const QStringList r = records();
  ASSERT_EQ(r.size(), 2);
  EXPECT_TRUE(r[1].startsWith("33|" + file + "||")) << r[1].toStdString();
  EXPECT_TRUE(r[1].endsWith("|1"));
  EXPECT_EQ(g().intMainteErr, 3049);
  EXPECT_TRUE(QDir(path(".")).entryList({"*.VqmNew-*"}, QDir::Files | QDir::Hidden).isEmpty());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(CompactTest, CancelEndsAfterTheNextStartRecord) {
  const QString file = makeData("a.mdb", "A");
  int yields = 0;  // the first yield is before the list, the second at the first file
  g().events.addBeforeYield([&yields] {
    if (++yields == 2) g().intCancel = 1;
  });
  vqm::M000Cmp(33, file + "|" + file + "|");
  EXPECT_EQ(records(), QStringList({start(file), end(file), start(file)}));
}

}  // namespace
