#include "runcontrol/m000fildetail.h"

#include "common/edition.h"
#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "common/state.h"
#include "common/texthelp.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000lzhtbl.h"
#include "runcontrol/m000mntrec.h"

#include "os/paths.h"
#include "text/convert.h"
#include "text/strings.h"
#include "ui/sheet.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace vqm {
namespace {

constexpr int kNumberedFolders = 100;

// The files of a folder whose names match the pattern in any letter case, in the order the
// old file system listed them: by name, letter case ignored.
QStringList dirFiles(const QString& folder, const QString& pattern) {
  const QString found = os::findExisting(folder);
  if (found.isEmpty()) return {};
  const QStringList names = QDir(found).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  QStringList out;
  const QString wanted = pattern.toLower();
  for (const QString& name : names) {
    if (text::like(name.toLower(), wanted)) out << name;
  }
  return out;
}

// "SYS" + four digits + ".lzh" in any case, numbered at most the last applied update.
bool isAppliedSystemArchive(const QString& name, const QString& lastNo) {
  static const QRegularExpression kSystemArchive(QStringLiteral("^sys([0-9]{4})\\.lzh$"),
                                                 QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = kSystemArchive.match(name);
  return m.hasMatch() && m.captured(1) <= lastNo;
}

QString numberedFolder(const QString& base, int n) {
  return base + QStringLiteral("%1/").arg(n, 2, 10, QLatin1Char('0'));
}

QString withoutSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

// Sorts the data rows (the empty last row stays last, so later rows are still added after
// them) by the columns given, ascending.
void sortDataRows(int grid, std::initializer_list<int> columns) {
  FileGrid& ss = fileGrid(grid);
  if (ss.MaxRows() < 2) return;
  std::vector<ui::GridSortKey> keys;
  for (const int col : columns) keys.push_back({col, ui::SortAscending});
  const int lastCol = columns.size() == 1 ? 1 : ss.MaxCols();
  ss.sortBlock({1, 1, lastCol, ss.MaxRows() - 1}, ui::SortByRow, keys);
}

class Detail {
 public:
  explicit Detail(M000FilWork& work) : work_(work), s_(g()) {}

  void differentialUpdate();
  void standardRevision();
  void unitPriceRevision();
  void otherOperations();
  void backup();
  void districtUpdate();
  void resume();

 private:
  const QString& item(int n) const { return s_.strMainte[static_cast<std::size_t>(n)]; }
  bool lists() const { return work_.listsOpen; }
  // One statement of the lists: its failure is logged and the lists go on with the next.
  void guarded(const std::function<void()>& statement) { m000filStep(work_, statement); }
  bool due(const QString& folder, const QString& name) const {
    return M000VerChk(folder, name, work_.suppliedList);
  }

  void writeRow(int grid, const QString& path, int stdCol, int userCol);
  bool listed(int grid, const QString& path) const;
  QStringList selected(const QString& folder, const QStringList& names) const;
  QStringList gathered(const QString& folder, const QString& pattern) const;
  bool newerThanInstalled(const QString& path) const;
  bool patternListing(int grid, const QString& folder, const QString& pattern);
  void addedListing(const QString& folder, const QString& pattern);
  void continuation(int grid, const QString& folder, const QString& pattern);
  void yearly(const QString& folder, const QString& pattern, int kind);
  // The two data files of the INI settings that the backup grids offer.
  void iniFiles(int grid);

  M000FilWork& work_;
  ProcessState& s_;
  int row_ = 1;            // the next row to write
  bool allAdded_ = false;  // every added file is taken, due or not
};

// The columns of the installed standard and user files in each grid.
int stdColumn(int grid) { return grid == 0 ? 4 : grid == 2 ? 4 : 3; }
int userColumn(int grid) { return grid == 0 ? 6 : grid == 2 ? 5 : 4; }

void Detail::writeRow(int grid, const QString& path, int stdCol, int userCol) {
  FileGrid& ss = fileGrid(grid);
  ss.SetText(1, row_, path);
  if (stdCol > 0) ss.SetText(stdCol, row_, s_.strStdFile);
  if (userCol > 0) ss.SetText(userCol, row_, s_.strUserFile);
  ++row_;
  ss.setMaxRows(row_);
}

bool Detail::listed(int grid, const QString& path) const {
  const FileGrid& ss = fileGrid(grid);
  for (int row = 1; row < ss.MaxRows(); ++row) {
    if (ss.GetText(1, row) == path) return true;
  }
  return false;
}

// With the download lists: every name when all added files are taken or when a due name
// carries "階層前表示", otherwise the due ones. Without them: every name.
QStringList Detail::selected(const QString& folder, const QStringList& names) const {
  if (!lists() || allAdded_) return names;
  for (const QString& name : names) {
    if (name.contains(QStringLiteral("階層前表示")) && due(folder, name)) return names;
  }
  QStringList out;
  for (const QString& name : names) {
    if (due(folder, name)) out << name;
  }
  return out;
}

// The databases, then the archives of a pattern, sorted by character code.
QStringList Detail::gathered(const QString& folder, const QString& pattern) const {
  if (direxist(folder) == 0) return {};
  QStringList names = dirFiles(folder, pattern + QStringLiteral(".mdb")) +
                      dirFiles(folder, pattern + QStringLiteral(".lzh"));
  if (!names.isEmpty()) qsortstr(names, 0, static_cast<int>(names.size()) - 1);
  return names;
}

// A standard set is listed only when it is newer than the installed standard data.
bool Detail::newerThanInstalled(const QString& path) const {
  int dataVersion = 0;
  int tableVersion = 0;
  const RunCallees& c = runCallees();
  if (lzhinfo(os::resolvePath(path), dataVersion, tableVersion))
    return c.maintestdver(s_.strStdFile, dataVersion, tableVersion);
  if (path.toLower().contains(QStringLiteral("vq標準.lzh")))
    return c.maintestdver(s_.strStdFile, 22, 0);
  return true;
}

// Standard sets, added files and base-price files of the revisions; true when a row was added.
bool Detail::patternListing(int grid, const QString& folder, const QString& pattern) {
  const QStringList names = gathered(folder, pattern);
  if (names.isEmpty()) return false;
  const QStringList chosen = selected(folder, names);
  const bool sibling = siblingEdition();
  bool added = false;
  for (const QString& name : names) {
    const bool always = sibling && lists() && name.toLower() == QStringLiteral("vq標準.lzh");
    if (!chosen.contains(name) && !always) continue;
    if (!sibling && !newerThanInstalled(folder + name)) continue;
    writeRow(grid, folder + name, stdColumn(grid), userColumn(grid));
    added = true;
  }
  return added;
}

// The added unit-price files of the differential update.
void Detail::addedListing(const QString& folder, const QString& pattern) {
  for (const QString& name : selected(folder, gathered(folder, pattern)))
    writeRow(0, folder + name, stdColumn(0), userColumn(0));
}

// User unit-price patterns and district data: a folder's files of one kind go together; with
// the download lists, all of them that the maker lists once any of them is due. That takes in
// files of other kinds, which their own patterns may have listed already: a file listed twice
// is a target set twice, and the run's check refuses the whole grid for it.
void Detail::continuation(int grid, const QString& folder, const QString& pattern) {
  const QStringList names = dirFiles(folder, pattern);
  if (names.isEmpty()) return;
  if (!lists()) {
    for (const QString& name : names)
      writeRow(grid, folder + name, stdColumn(grid), userColumn(grid));
    return;
  }
  if (std::none_of(names.begin(), names.end(),
                   [&](const QString& name) { return due(folder, name); }))
    return;
  const QString first = names.first().toLower();
  const QString extension = first.mid(first.indexOf(QLatin1Char('.')) + 1);
  for (const QString& name : dirFiles(folder, QStringLiteral("*.") + extension)) {
    guarded([&] {
      if (!listed(grid, folder + name) && M000DwnChk(folder, name, work_.suppliedList))
        writeRow(grid, folder + name, stdColumn(grid), userColumn(grid));
    });
  }
}

// Yearly unit-price files, each beside the installed data set of the same name.
void Detail::yearly(const QString& folder, const QString& pattern, int kind) {
  const int first = row_;
  for (const QString& name : dirFiles(folder, pattern)) {
    if (lists() && !due(folder, name)) continue;
    writeRow(2, folder + name, 0, 0);
  }
  FileGrid& ss = fileGrid(2);
  for (int row = first; row < ss.MaxRows(); ++row) {
    QString path;
    QString name;
    M000SplitPath(ss.GetText(1, row), path, name);
    ss.SetText(4, row, M000FilPath(name, kind));
  }
}

void Detail::differentialUpdate() {
  const QString folder = item(2) + QStringLiteral("差分/");
  s_.strAddKind = {};
  bool anyDue = false;
  for (const QString& name : dirFiles(folder, QStringLiteral("*.lzh"))) {
    const bool update = name.left(3).compare(QLatin1String("sys"), Qt::CaseInsensitive) != 0;
    if (lists()) {
      const Download state = M000DwnState(folder, name, work_.suppliedList);
      // A due update whose size is not the maker's fails the run rather than be passed
      // over: the updates after it would be applied past it.
      if (state == Download::Incomplete && update) {
        guarded([&] {
          M000LzhUnlisted(folder + name, QStringLiteral("ﾌｧｲﾙｻｲｽﾞがﾀﾞｳﾝﾛｰﾄﾞ一覧と一致しません。"),
                          row_);
        });
      }
      if (state != Download::Due) continue;
      anyDue = true;
    }
    if (update) guarded([&] { M000LzhTbl(folder, name, row_); });
  }
  guarded([] { sortDataRows(0, {1, 2}); });
  if (anyDue) allAdded_ = true;
  for (int n = 0; n < kNumberedFolders; ++n) {
    const QString added = numberedFolder(item(2) + QStringLiteral("追加/"), n);
    if (direxist(added) == 0) continue;
    if (!s_.strAddKind[0].isEmpty())
      guarded([&] { addedListing(added, QStringLiteral("単価表*")); });
    if (!s_.strAddKind[1].isEmpty())
      guarded([&] { addedListing(added, QStringLiteral("基礎単価*")); });
  }
}

void Detail::standardRevision() {
  loadedM000F().ImText6(1).setText(withoutSlash(work_.copyFolder));
  if (item(13) != QLatin1String("1")) {
    guarded([&] {
      if (patternListing(1, item(9) + QStringLiteral("vq/標準/"), QStringLiteral("vq標準*")))
        allAdded_ = true;
    });
    if (text::val(work_.autoValue) > 0) {
      guarded([] {
        M000LogAdd(1, QString(), QString(), QString(), QStringLiteral("追加データ全対象"),
                   QString(), 0);
      });
      allAdded_ = true;
    }
    static const char* const kPatterns[] = {
        "基礎単価*",         "単価表*",         "ﾕｰｻﾞｰ基礎単価*", "ﾕｰｻﾞｰ単価表*",
        "対応ｺｰﾄﾞ基礎単価*", "対応ｺｰﾄﾞ単価表*", "帳票パターン*",  "コード付け替え定義*",
        "発注者*",           "単価地区対応表*"};
    for (int n = 0; n < kNumberedFolders; ++n) {
      const QString added = numberedFolder(item(9) + QStringLiteral("追加/"), n);
      if (direxist(added) == 0) continue;
      for (const char* pattern : kPatterns)
        guarded([&] { patternListing(1, added, QString::fromUtf8(pattern)); });
    }
  }
  SaveSetting(regApp(), QStringLiteral("mainte"), QStringLiteral("Modw"), QStringLiteral("1"));
}

void Detail::unitPriceRevision() {
  QString stored;
  guarded([&] { stored = GetSetting(regApp(), QStringLiteral("mainte"), QStringLiteral("Modw")); });
  const int value = stored.isEmpty() ? 0 : (static_cast<int>(text::val(stored)) | 2);
  const QString trace = QStringLiteral(",[M000Fil]　詳細ﾘｽﾄ作成(単価)：");
  traceput(trace + QString::number(value));
  loadedM000F().ImText6(2).setText(withoutSlash(work_.copyFolder));
  const QString base = item(9);
  guarded([&] { patternListing(2, base, QStringLiteral("基礎単価*")); });
  guarded([&] { yearly(base, QStringLiteral("????年度基礎単価*.mdb"), 0); });
  guarded([&] { yearly(base, QStringLiteral("????年度基礎単価*.lzh"), 0); });
  if ((value & 1) != 0) {
    traceput(trace + QStringLiteral("標準改訂実行済の為、共通の追加は行わない"));
  } else {
    for (int n = 0; n < kNumberedFolders; ++n) {
      const QString added = numberedFolder(base + QStringLiteral("追加/"), n);
      if (direxist(added) == 0) continue;
      for (const char* pattern : {"基礎単価*", "ﾕｰｻﾞｰ基礎単価*", "対応ｺｰﾄﾞ基礎単価*"})
        guarded([&] { patternListing(2, added, QString::fromUtf8(pattern)); });
    }
  }
  for (int n = 0; n < kNumberedFolders; ++n) {
    const QString yearFolder = numberedFolder(base + QStringLiteral("基礎単価/"), n);
    if (direxist(yearFolder) == 0) continue;
    guarded([&] { yearly(yearFolder, QStringLiteral("????年度基礎単価*.mdb"), 0); });
    guarded([&] { yearly(yearFolder, QStringLiteral("????年度基礎単価*.lzh"), 0); });
  }
  for (const QString& folder : {base, base + QStringLiteral("vq/標準/")}) {
    guarded([&] { yearly(folder, QStringLiteral("????年度損料単価*.mdb"), 1); });
    guarded([&] { yearly(folder, QStringLiteral("????年度損料単価*.lzh"), 1); });
  }
  for (int n = 0; n < kNumberedFolders; ++n) {
    const QString added = numberedFolder(base + QStringLiteral("追加/"), n);
    if (direxist(added) == 0) continue;
    guarded([&] { continuation(2, added, QStringLiteral("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ*.mdb")); });
    guarded([&] { continuation(2, added, QStringLiteral("ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ*.lzh")); });
  }
  SaveSetting(regApp(), QStringLiteral("mainte"), QStringLiteral("Modw"), QString::number(value));
}

// System archives already applied are offered for deletion; the two INI data files are backed
// up; the previous backup archive can be restored.
void Detail::otherOperations() {
  const QString folder = item(2);
  if (direxist(folder) != 0) {
    for (const QString& name : dirFiles(folder, QStringLiteral("*.lzh"))) {
      if (!isAppliedSystemArchive(name, item(3))) continue;
      guarded([&] { appendFileRow(fileGrid(32), folder + name); });
      s_.strDelList[0] += folder + name + QLatin1Char('|');
    }
  }
  iniFiles(30);
  guarded([] { sortDataRows(32, {1}); });
  if (work_.backupConfigured) guarded([&] { appendFileRow(fileGrid(31), work_.previousBackup); });
}

void Detail::iniFiles(int grid) {
  for (const std::size_t ini : {61U, 62U}) {
    if (!s_.strIni[ini].isEmpty()) guarded([&] { appendFileRow(fileGrid(grid), s_.strIni[ini]); });
  }
}

void Detail::backup() { iniFiles(4); }

void Detail::districtUpdate() {
  const QString folder = item(14) + QStringLiteral("地区/");
  guarded([&] { continuation(6, folder, QStringLiteral("*.mdb")); });
  guarded([&] { continuation(6, folder, QStringLiteral("*.lzh")); });
  guarded([&] { sortDataRows(6, {1, 2}); });
}

// The grid the system self-update saved before it restarted the tool.
void Detail::resume() {
  const QString saved = os::findExisting(s_.strAppPath + QStringLiteral("/SS0.DAT"));
  if (!saved.isEmpty() && fileGrid(0).LoadFromFile(saved)) QFile::remove(saved);
}

void redrawOn(std::initializer_list<int> grids) {
  for (const int i : grids) fileGrid(i).setReDraw(true);
}

}  // namespace

FileGrid& fileGrid(int i) { return g().panel.SS(i); }

void appendFileRow(FileGrid& grid, const QString& path) {
  const int row = grid.MaxRows();
  grid.SetText(1, row, path);
  grid.setMaxRows(row + 1);
}

void m000fildetail(M000FilWork& work) {
  const int operation = loadedM000F().Lab0;
  Detail detail(work);
  switch (operation) {
    case -1:
      detail.resume();
      return;
    case 0:
      detail.differentialUpdate();
      redrawOn({0});
      return;
    case 1:
      detail.standardRevision();
      redrawOn({1});
      return;
    case 2:
      detail.unitPriceRevision();
      redrawOn({2});
      return;
    case 3:
    case 5:
    case 7:
      detail.otherOperations();
      redrawOn({30, 31, 32, 33, 34});
      return;
    case 4:
      detail.backup();
      redrawOn({4});
      return;
    case 6:
      detail.districtUpdate();
      redrawOn({6});
      return;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 27, QStringLiteral("m000fil"),
                    QStringLiteral(".lab0"), QString::number(operation));
  }
}

}  // namespace vqm
