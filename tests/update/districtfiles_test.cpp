// A district update's files put into place, and the standard data file's size in an archive.

#include "datafiles_fixture.h"

#include "common/state.h"
#include "update/maintefilcopy.h"
#include "update/maintelzhsize.h"

#include "lha/lha.h"

#include <QDir>
#include <QFile>

using namespace vqm;

namespace {

class DistrictFilesTest : public updatetest::DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    for (const int mode : {2, 6}) {
      ui::Sheet& grid = g().panel.loadSS(mode);
      grid.setMaxCols(6);
      grid.setMaxRows(3);
    }
    QDir().mkpath(path("mente/地区"));
    QDir().mkpath(path("data"));
  }

  QString file(const QString& name, const QByteArray& content) {
    const QString p = path(name);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    return p;
  }

  // An archive of the given files, which are removed afterwards.
  QString archive(const QString& name, const QStringList& files) {
    const QString a = path(name);
    QDir().mkpath(QFileInfo(a).path());
    for (const QString& f : files) lha::addFile(a, f);
    for (const QString& f : files) QFile::remove(f);
    return a;
  }
};

TEST_F(DistrictFilesTest, APricedDesignFileReplacesTheInstalledOneAndBecomesWritable) {
  file("data/vq金入設計書01.mdb", "old");
  g().panel.SS(6).SetText(3, 2, "  " + path("data/vq金入設計書01.mdb") + " ");
  const QString incoming = file("mente/地区/vq金入設計書01.mdb", "new data");
  makeReadOnly(incoming);
  maintefilcopy(6, 2, incoming);
  EXPECT_EQ(bytes(path("data/vq金入設計書01.mdb")), "new data");
  EXPECT_TRUE(writable(path("data/vq金入設計書01.mdb")));
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(records().isEmpty());
}

// The district page has no copy-to folder; the panels that have one take archives.
TEST_F(DistrictFilesTest, AnArchiveIsUnpackedIntoTheCopyToFolder) {
  const QString a = archive("mente/地区/地区01.lzh", {file("w/vq金入設計書02.mdb", "priced")});
  QDir().mkpath(path("copyto"));
  g().panel.ImText6(2).setText(path("copyto/"));
  maintefilcopy(2, 1, a);
  EXPECT_EQ(bytes(path("copyto/vq金入設計書02.mdb")), "priced");
  EXPECT_EQ(g().intMainteErr, 0);
  EXPECT_TRUE(records().isEmpty());
}

TEST_F(DistrictFilesTest, FailuresAreRecordedWithTheirCodes) {
  const QString broken = file("mente/地区/broken.LZH", "no archive");
  const QString a = archive("mente/地区/地区02.lzh", {file("w/x.mdb", "x")});

  QDir().mkpath(path("copyto"));
  g().panel.ImText6(2).setText(path("copyto"));
  maintefilcopy(2, 1, broken);
  EXPECT_EQ(g().intMainteErr, -8);
  EXPECT_EQ(records(), QStringList({"2|||ﾌｧｲﾙの解凍|" + broken + "から" + path("copyto/") +
                                    "への解凍に失敗|1"}));

  // Nothing to unpack into (a file stands in the folder's way), which the record names, and
  // then no folder whose attribute could be cleared.
  file("nowhere", "a file");
  g().panel.ImText6(2).setText(path("nowhere/deeper"));
  maintefilcopy(2, 1, a);
  EXPECT_EQ(g().intMainteErr, -7);
  EXPECT_EQ(records().mid(1), QStringList({"2|||ﾌｧｲﾙの解凍|" + a + "から" +
                                               path("nowhere/deeper/") + "への解凍に失敗 ﾌｫﾙﾀﾞ[" +
                                               path("nowhere/deeper/") + "]を作成できません。|1",
                                           "2|||ﾌｧｲﾙの属性変更|失敗|1"}));

  // The district page asks for a copy-to folder it does not have.
  maintefilcopy(6, 1, a);
  EXPECT_EQ(g().intMainteErr, 340);
  EXPECT_TRUE(records().last().startsWith("6|||ｴﾗｰ発生|ｺｰﾄﾞ=340 内容="));
}

// No folder named: nothing is unpacked into the root or copied where the process stands.
TEST_F(DistrictFilesTest, AMissingDestinationFolderIsAnError) {
  const QString a = archive("mente/地区/地区03.lzh", {file("w/y.mdb", "y")});
  g().panel.ImText6(2).setText("  ");
  maintefilcopy(2, 1, a);
  EXPECT_EQ(g().intMainteErr, 76);
  EXPECT_FALSE(QFile::exists("/y.mdb"));

  maintefilcopy(6, 1, file("mente/地区/vq金入設計書03.mdb", "z"));
  EXPECT_EQ(g().intMainteErr, 76);
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("vq金入設計書03.mdb")));
  const QStringList r = records();
  ASSERT_EQ(r.size(), 2);
  EXPECT_TRUE(r[0].startsWith("2|||ｴﾗｰ発生|ｺｰﾄﾞ=76 内容=")) << r[0].toStdString();
  EXPECT_TRUE(r[1].startsWith("6|||ｴﾗｰ発生|ｺｰﾄﾞ=76 内容=")) << r[1].toStdString();
}

TEST_F(DistrictFilesTest, TheSizeSumCountsOnlyTheStandardDataFile) {
  const QString a = archive("set/vq標準.lzh", {file("w/vq標準.mdb", QByteArray(1000, 'a')),
                                               file("w/vq標準2.mdb", QByteArray(500, 'b')),
                                               file("w/Mainte.txt", "text")});
  qint32 sum = 0;
  maintelzhsize(a, sum);
  EXPECT_EQ(sum, 1000);
  // The name is compared in lower case, and the sum is added to what is passed.
  maintelzhsize(archive("set/upper.lzh", {file("w/VQ標準.MDB", QByteArray(700, 'c'))}), sum);
  EXPECT_EQ(sum, 1700);
  maintelzhsize(file("set/not.lzh", "no archive"), sum);
  maintelzhsize(path("set/missing.lzh"), sum);
  EXPECT_EQ(sum, 1700);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
