#include "sample/datasets.h"

#include "lha/lha.h"
#include "os/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sample {
namespace {

const QDateTime kDelivered(QDate(2024, 6, 1), QTime(10, 0));

void makeFolder(const QString& path) {
  if (!QDir().mkpath(path)) throw Error(path + QStringLiteral(": フォルダを作れません。"));
}

void writeText(const QString& path, const QStringList& lines) {
  QString error;
  if (!os::writeCp932Lines(path, lines, &error)) throw Error(error);
}

// Packs the work files into the archive and removes them.
void pack(const QString& archive, const QStringList& files) {
  for (const QString& file : files) lha::addFile(archive, file);
  for (const QString& file : files) QFile::remove(file);
}

QString updateName(int updateNo) {
  return QStringLiteral("%1").arg(updateNo, 4, 10, QLatin1Char('0'));
}

// The update 0012, which this installation has applied already.
void appliedUpdate(const Layout& layout, const QString& password, const QString& workDir) {
  const QString number = updateName(kInstalledUpdate);
  const QString database = workDir + QLatin1Char('/') + number + QStringLiteral(".mdb");
  const QString text = workDir + QStringLiteral("/Mainte.txt");
  createAppliedUpdateFile(database, password);
  writeMainteTxt(text, kInstalledUpdate);
  pack(layout.appliedArchive(), {database, text});
}

// A system archive: the updater of that version with its information text.
void systemArchive(const QString& archive, const QString& version, const QString& workDir) {
  const QString text = workDir + QStringLiteral("/Mainte.txt");
  writeText(text, {QStringLiteral("ｼｽﾃﾑ更新 ") + version, QStringLiteral("作成日 2024/06/01")});
  pack(archive, {text});
}

// The new standard set: the standard data of the next data version, with the text entry that
// names its data and table versions.
void standardSet(const Layout& layout, const QString& password, const QString& workDir) {
  makeFolder(layout.standardSetDir());
  const QString database = workDir + QStringLiteral("/vq標準.mdb");
  const int next = kDataVersion + 1;
  const QString text = workDir + QLatin1Char('/') + updateName(next) + updateName(kNewUpdate) +
                       QStringLiteral(".txt");
  createStandardFile(database, password, next);
  writeText(text, {QStringLiteral("標準改訂 ") + updateName(next)});
  pack(layout.standardSetDir() + QStringLiteral("/vq標準.lzh"), {database, text});
}

ListedFile listed(const Layout& layout, const QString& path) {
  const QFileInfo file(path);
  QString folder = QDir(layout.menteDir).relativeFilePath(file.path());
  folder = folder == QLatin1String(".") ? QString() : folder + QLatin1Char('/');
  return {file.fileName(), folder, kDelivered, file.size()};
}

}  // namespace

std::vector<Registration> registrations(const Layout& layout) {
  std::vector<Registration> rows;
  int position = 0;
  for (const DataTable& t : dataTables()) {
    rows.push_back({t.name, t.title, t.standardSide ? layout.stdFile() : layout.userFile(), t.name,
                    ++position});
  }
  rows.push_back({"T030", "設計書", layout.designFile(), "T030", ++position});
  rows.push_back({"T330", "学習", layout.learnFile(), "T330", ++position});
  rows.push_back({"T400", "その他", layout.otherFile(), "T400", ++position});
  const auto chosen = [&](const char* key, const char* title, const QString& file,
                          const char* table) {
    rows.push_back({QLatin1String(key), QString::fromUtf8(title), file, QLatin1String(table), 0});
  };
  chosen("X11000001", "標準基礎単価00001", layout.baseFile(2024), "T110_202404_0000001");
  chosen("X11000002", "標準基礎単価00002", layout.baseFile(2024), "T110_202404_0000002");
  chosen("X11000003", "標準基礎単価00003", layout.baseFile(2023), "T110_202304_0000001");
  chosen("X12000001", "標準損料単価00001", layout.rentalFile(2024), "T120_2024_001");
  chosen("X12000002", "標準損料単価00002", layout.rentalFile(2024), "T120_2024_002");
  chosen("X21000001", "ﾕｰｻﾞｰ基礎単価00001", layout.userBaseFile(), "T210_202404_0000001");
  rows.push_back({"\\LINK", "リンク", layout.linkDb(), "", -1});
  return rows;
}

void createDataFiles(const Layout& layout, const Passwords& passwords) {
  const auto pw = [&](const char* key) { return passwordOf(passwords, QLatin1String(key)); };
  makeFolder(QFileInfo(layout.linkDb()).path());
  createMarkedFile(layout.linkDb(), pw("L"), "LINK", "VQﾘﾝｸ");
  createMarkedFile(layout.designFile(), pw("A"), "設計書", "VQ設計書", {"T030"});
  createMarkedFile(layout.learnFile(), pw("D"), "学習", "VQ学習ﾃﾞｰﾀ", {"T330"});
  createMarkedFile(layout.otherFile(), pw("E"), "その他", "VQその他ﾃﾞｰﾀ", {"T400"});
  createMarkedFile(layout.baseFile(2024), pw("B"), "基礎_2024", "2024年度基礎単価",
                   {"T110_202404_0000001", "T110_202404_0000002"});
  createMarkedFile(layout.baseFile(2023), pw("B"), "基礎_2023", "2023年度基礎単価",
                   {"T110_202304_0000001"});
  createMarkedFile(layout.rentalFile(2024), pw("B"), "損料_2024", "2024年度損料単価",
                   {"T120_2024_001", "T120_2024_002"});
  createMarkedFile(layout.userBaseFile(), pw("C"), "基礎_ﾕｰｻﾞｰ", "ﾕｰｻﾞｰ基礎単価",
                   {"T210_202404_0000001"});
  createMarkedFile(layout.bidHistoryFile(), pw("E"), "入札履歴", "入札履歴");
  createMarkedFile(layout.actualPriceFile(), pw("E"), "実行単価", "実行単価");
}

std::vector<ListedFile> createDeliveries(const Layout& layout, const Passwords& passwords,
                                         const QString& workDir) {
  const QString pwB = passwordOf(passwords, QStringLiteral("B"));
  appliedUpdate(layout, pwB, workDir);
  const QString archive = buildUpdateArchive(layout.diffDir, workDir, pwB);
  systemArchive(layout.systemArchive(), QStringLiteral("0014"), workDir);
  systemArchive(layout.menteDir + QStringLiteral("/sys0011.lzh"), QStringLiteral("0011"), workDir);
  systemArchive(layout.menteDir + QStringLiteral("/sys0013.lzh"), QStringLiteral("0013"), workDir);
  standardSet(layout, pwB, workDir);

  const QString mente = layout.menteDir + QLatin1Char('/');
  const QString added = layout.addedDir() + QLatin1Char('/');
  const QString district = layout.districtDir() + QLatin1Char('/');
  makeFolder(layout.addedDir());
  makeFolder(layout.districtDir());
  const QStringList yearly = {mente + "2024年度基礎単価01.mdb", mente + "2025年度基礎単価01.mdb",
                              mente + "2024年度損料単価01.mdb"};
  for (const QString& file : yearly) {
    createMarkedFile(file, pwB, "基礎_" + QFileInfo(file).fileName().left(4), "年度単価");
  }
  const QStringList delivered = {added + "基礎単価追加01.mdb", added + "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb",
                                 district + "地区01.mdb", district + "地区02.mdb"};
  for (const QString& file : delivered) {
    createMarkedFile(file, pwB, "ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", QFileInfo(file).completeBaseName());
  }
  // Delivered with an earlier set, so the maker's list no longer names it.
  createMarkedFile(added + "単価表追加01.mdb", pwB, "ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ", "単価表追加01");

  std::vector<ListedFile> files;
  for (const QString& file : QStringList{archive, layout.systemArchive()} + yearly +
                                 QStringList{layout.standardSetDir() + "/vq標準.lzh"} + delivered) {
    files.push_back(listed(layout, file));
  }
  return files;
}

std::vector<ListedFile> processedDeliveries(const std::vector<ListedFile>& delivered) {
  std::vector<ListedFile> processed;
  for (const ListedFile& f : delivered) {
    if (f.name == QStringLiteral("地区02.mdb")) processed.push_back(f);
  }
  return processed;
}

}  // namespace sample
