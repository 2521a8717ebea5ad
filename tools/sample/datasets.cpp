#include "sample/datasets.h"

#include "lha/lha.h"
#include "os/files.h"

#include "db/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

// A system archive: the updater of that version (a stand-in that records its call) with its
// information text.
void systemArchive(const QString& archive, const QString& version, const QString& workDir,
                   const QString& recordFile) {
  const QString text = workDir + QStringLiteral("/Mainte.txt");
  const QString updater = workDir + QStringLiteral("/VqU") + version + QStringLiteral(".EXE");
  writeText(text, {QStringLiteral("ｼｽﾃﾑ更新 ") + version, QStringLiteral("作成日 2024/06/01")});
  writeStandIn(updater, QStringLiteral("VqU") + version + QStringLiteral(".EXE"), recordFile);
  pack(archive, {updater, text});
}

// The new standard set: the standard data of the next data version, with the text entry that
// names its data and table versions.
void standardSet(const Layout& layout, const QString& password, const QString& workDir) {
  makeFolder(layout.standardSetDir());
  const QString database = workDir + QStringLiteral("/vq標準.mdb");
  // The next data version; its text names the table version of the first update made for it,
  // so that the set is offered as newer also once 0013 is applied.
  const int next = kDataVersion + 1;
  const QString text = workDir + QLatin1Char('/') + updateName(next) + updateName(kNewerUpdate) +
                       QStringLiteral(".txt");
  createStandardFile(database, password, next);
  writeText(text, {QStringLiteral("標準改訂 ") + updateName(next)});
  pack(layout.standardSetDir() + QStringLiteral("/vq標準.lzh"), {database, text});
}

// A unit-price file as the maker makes it, a yearly file of the standard data sets or a user
// price file: its directory lists each data set it holds (key "基礎_" + year and month + "_" +
// 7 digits, or "損料_" + year + "_" + 3 digits, then "_標準" or "_ﾕｰｻﾞｰ" by the side of its
// table, format version 1), which is what the settings window offers and what the rebuild of a
// user price file registers. A file without data sets carries the plain marker of its kind.
void createPriceFile(const QString& path, const QString& password, const QString& marker,
                     const QString& name, const QStringList& sets) {
  createMarkedFile(path, password, marker, name, sets);
  if (sets.isEmpty()) return;
  std::vector<QVariantList> rows;
  int n = 0;
  for (const QString& table : sets) {
    // T110_202404_0000001 -> 基礎_202404_0000001_標準; T220_2024_001 -> 損料_2024_001_ﾕｰｻﾞｰ
    const bool base = table.mid(2, 2) == QLatin1String("10");
    const bool user = table.startsWith(QLatin1String("T2"));
    const QString middle = table.mid(5);
    const QString shown =
        base ? QStringLiteral("%1年%2月").arg(middle.left(4)).arg(middle.mid(4, 2).toInt())
             : QStringLiteral("%1年度損料").arg(middle.left(4));
    rows.push_back({(base ? QStringLiteral("基礎_") : QStringLiteral("損料_")) + middle +
                        (user ? QStringLiteral("_ﾕｰｻﾞｰ") : QStringLiteral("_標準")),
                    QString(), 1, ++n == 1 ? shown : shown + QStringLiteral("_圧縮")});
  }
  {
    db::Workspace ws;
    ws.openDatabase(path, false, false, password)
        .execute(QStringLiteral("DELETE FROM Data WHERE A000 = ?"), {marker});
    ws.close();
  }
  addRowsTo(path, password, QStringLiteral("Data"), rows);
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
  // The design document's tables: T000, by which the version check finds the installed
  // design document, and its link table T030.
  rows.push_back({"T000", "設計書", layout.designFile(), "T000", ++position});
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
  chosen("X22000001", "ﾕｰｻﾞｰ損料単価00001", layout.userRentalFile(), "T220_2024_001");
  rows.push_back({"\\LINK", "リンク", layout.linkDb(), "", -1});
  return rows;
}

void createDataFiles(const Layout& layout, const Passwords& passwords) {
  const auto pw = [&](const char* key) { return passwordOf(passwords, QLatin1String(key)); };
  const QVariant april(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
  makeFolder(QFileInfo(layout.linkDb()).path());
  createMarkedFile(layout.linkDb(), pw("L"), "LINK", "VQﾘﾝｸ");
  createMarkedFile(layout.designFile(), pw("A"), "設計書", "VQ設計書", {"T000", "T030"});
  createMarkedFile(layout.learnFile(), pw("D"), "学習", "VQ学習ﾃﾞｰﾀ", {"T330"});
  createMarkedFile(layout.otherFile(), pw("E"), "その他", "VQその他ﾃﾞｰﾀ", {"T400"});
  createPriceFile(layout.baseFile(2024), pw("B"), "基礎_2024", "2024年度基礎単価",
                  {"T110_202404_0000001", "T110_202404_0000002"});
  createPriceFile(layout.baseFile(2023), pw("B"), "基礎_2023", "2023年度基礎単価",
                  {"T110_202304_0000001"});
  createPriceFile(layout.rentalFile(2024), pw("B"), "損料_2024", "2024年度損料単価",
                  {"T120_2024_001", "T120_2024_002"});
  // The rows of the chosen data sets that the update 0013 brings newer versions of.
  addRowsTo(layout.baseFile(2024), pw("B"), QStringLiteral("T110_202404_0000001"),
            {{1, QStringLiteral("K0001"), QStringLiteral("ｾﾒﾝﾄ"), 12000, april},
             {1, QStringLiteral("K0002"), QStringLiteral("砂"), 4500, april},
             {2, QStringLiteral("K0003"), QStringLiteral("砕石"), 3800, april}});
  addRowsTo(layout.rentalFile(2024), pw("B"), QStringLiteral("T120_2024_001"),
            {{1, QStringLiteral("R0001"), QStringLiteral("ﾊﾞｯｸﾎｳ損料"), 5200, april}});
  createMarkedFile(layout.userBaseFile(), pw("C"), "基礎_ﾕｰｻﾞｰ", "ﾕｰｻﾞｰ基礎単価",
                   {"T210_202404_0000001"});
  createPriceFile(layout.userRentalFile(), pw("C"), "損料_ﾕｰｻﾞｰ", "ﾕｰｻﾞｰ損料単価",
                  {"T220_2024_001"});
  createMarkedFile(layout.bidHistoryFile(), pw("E"), "入札履歴", "入札履歴");
  createMarkedFile(layout.actualPriceFile(), pw("E"), "実行単価", "実行単価");
}

std::vector<ListedFile> createDeliveries(const Layout& layout, const Passwords& passwords,
                                         const QString& workDir) {
  const QString pwB = passwordOf(passwords, QStringLiteral("B"));
  appliedUpdate(layout, pwB, workDir);
  const QString archive = buildUpdateArchive(layout.diffDir, workDir, pwB);
  const QString newer =
      buildUpdateArchive(layout.diffDir, workDir, pwB, kNewerUpdate, kDataVersion + 1);
  systemArchive(layout.systemArchive(), QStringLiteral("0014"), workDir, layout.recordFile);
  // Installed before 0012: no system update is due before or after the update 0013.
  systemArchive(layout.menteDir + QStringLiteral("/sys0011.lzh"), QStringLiteral("0011"), workDir,
                layout.recordFile);
  standardSet(layout, pwB, workDir);

  const QString mente = layout.menteDir + QLatin1Char('/');
  const QString added = layout.addedDir() + QLatin1Char('/');
  const QString district = layout.districtDir() + QLatin1Char('/');
  makeFolder(layout.addedDir());
  makeFolder(layout.districtDir());
  const QStringList yearly = {mente + "2024年度基礎単価01.mdb", mente + "2025年度基礎単価01.mdb",
                              mente + "2024年度損料単価01.mdb"};
  for (const QString& file : yearly) {
    const QString year = QFileInfo(file).fileName().left(4);
    // The next fiscal year's base prices come with data sets of their own.
    const QStringList sets = year == QLatin1String("2025")
                                 ? QStringList{"T110_202504_0000001", "T110_202504_0000002"}
                                 : QStringList{};
    createPriceFile(file, pwB, "基礎_" + year, "年度単価", sets);
  }
  const QVariant april25(QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
  addRowsTo(mente + "2025年度基礎単価01.mdb", pwB, QStringLiteral("T110_202504_0000001"),
            {{1, QStringLiteral("K0001"), QStringLiteral("ｾﾒﾝﾄ"), 12600, april25},
             {1, QStringLiteral("K0002"), QStringLiteral("砂"), 4800, april25},
             {2, QStringLiteral("K0003"), QStringLiteral("砕石"), 3900, april25}});
  // No added base prices or price tables: files of those names hold hierarchy data, which
  // the sample's data do not use, and a standard revision applies every added file of its CD.
  // The user price pattern and the district data bring unit-price patterns for the user file;
  // 地区02 was applied before.
  const QString pwC = passwordOf(passwords, QStringLiteral("C"));
  const auto pattern = [](qint32 no, const char* name, const char* title, const char* work,
                          const char* measure) {
    return Pattern{no,
                   QString::fromUtf8(name),
                   QString::fromUtf8(title),
                   QString(),
                   {QString::fromUtf8(work), QString::fromUtf8(measure)}};
  };
  const QStringList delivered = {added + "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01.mdb", district + "地区01.mdb",
                                 district + "地区02.mdb"};
  createPatternFile(delivered[0], pwC, "ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ01",
                    {pattern(100001, "標準舗装", "舗装工 標準", "ｱｽﾌｧﾙﾄ舗装", "t=40")});
  createPatternFile(delivered[1], pwC, "地区01",
                    {pattern(100001, "地区舗装", "舗装工 地区", "ｱｽﾌｧﾙﾄ舗装", "t=30"),
                     pattern(100002, "地区側溝", "側溝工 地区", "U型側溝", "300")});
  createPatternFile(delivered[2], pwC, "地区02",
                    {pattern(100001, "地区擁壁", "擁壁工 地区", "ﾌﾞﾛｯｸ積", "H=1.5")});

  std::vector<ListedFile> files;
  for (const QString& file : QStringList{archive, newer, layout.systemArchive()} + yearly +
                                 QStringList{layout.standardSetDir() + "/vq標準.lzh"} + delivered) {
    files.push_back(listed(layout, file));
  }
  return files;
}

QString addDamagedUpdate(const Layout& layout, bool siblingEdition) {
  const Passwords passwords = readPasswords(layout.passwordsFile());
  const QString work = layout.appPath + QStringLiteral("/Temp");
  const QString archive = buildUpdateArchive(
      layout.diffDir, work, passwordOf(passwords, QStringLiteral("B")), kDamagedUpdate);
  // The information text is the last entry: one byte of its data changed fails its CRC.
  const std::vector<lha::Entry> entries = lha::list(archive);
  QFile file(archive);
  if (entries.empty() || !file.open(QIODevice::ReadWrite)) {
    throw Error(archive + QStringLiteral(": 壊せません。"));
  }
  const qint64 at = file.size() - 1 - std::max<qint64>(1, entries.back().compressedSize / 2);
  file.seek(at);
  char byte = 0;
  file.getChar(&byte);
  file.seek(at);
  file.putChar(static_cast<char>(byte ^ 0x5a));
  file.close();
  const QString list =
      passwordOf(passwords, siblingEdition ? QStringLiteral("W.sibling") : QStringLiteral("W"));
  addListedFiles(layout.suppliedList(), list, {listed(layout, archive)});
  return archive;
}

void addAddedUnitPrices(const Layout& layout) {
  const Passwords passwords = readPasswords(layout.passwordsFile());
  const QString pwB = passwordOf(passwords, QStringLiteral("B"));
  const QString added = layout.addedDir() + QLatin1Char('/');
  const QString listedFile = added + QStringLiteral("基礎単価追加01.mdb");
  createMarkedFile(listedFile, pwB, QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ"), QStringLiteral("基礎単価追加01"));
  // Delivered with an earlier set, so the maker's list no longer names it.
  createMarkedFile(added + QStringLiteral("単価表追加01.mdb"), pwB, QStringLiteral("ﾒﾝﾃﾅﾝｽﾃﾞｰﾀ"),
                   QStringLiteral("単価表追加01"));
  addListedFiles(layout.suppliedList(), passwordOf(passwords, QStringLiteral("W")),
                 {listed(layout, listedFile)});
}

QString addSystemUpdate(const Layout& layout, const QString& version) {
  const QString archive =
      layout.menteDir + QStringLiteral("/SYS") + version + QStringLiteral(".lzh");
  systemArchive(archive, version, layout.appPath + QStringLiteral("/Temp"), layout.recordFile);
  return archive;
}

std::vector<ListedFile> processedDeliveries(const std::vector<ListedFile>& delivered) {
  std::vector<ListedFile> processed;
  for (const ListedFile& f : delivered) {
    if (f.name == QStringLiteral("地区02.mdb")) processed.push_back(f);
  }
  return processed;
}

}  // namespace sample
