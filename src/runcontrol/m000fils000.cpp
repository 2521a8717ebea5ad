#include "runcontrol/m000fils000.h"

#include "common/forms.h"
#include "common/lookups.h"
#include "common/pathutil.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fildetail.h"

#include "db/db.h"

#include <QDir>
#include <QSet>

#include <array>
#include <initializer_list>
#include <map>

namespace vqm {
namespace {

constexpr int kLastPosition = 232;

struct Row {
  QString key;       // A000
  QString file;      // A011
  QString table;     // A012
  int position = 0;  // I011
};

// What the walk keeps between rows.
struct Walk {
  QSet<QString> taken;                   // files already listed, by fileKey
  std::map<QString, int> years;          // fiscal-year prefix -> its Combo(20) entry
  std::array<QSet<QString>, 2> folders;  // data-set folders of each kind, by fileKey
};

// One spelling of a file for telling files apart: its canonical path, or for a file that does
// not exist its cleaned path, so that two missing files are never taken for one.
QString fileKey(const QString& path) {
  const QString canonical = M000ShortPath(path);
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString folderOf(const QString& path) {
  QString folder;
  QString name;
  M000SplitPath(path, folder, name);
  return folder;
}

QString nameOf(const QString& path) {
  QString folder;
  QString name;
  M000SplitPath(path, folder, name);
  return name;
}

// A field that cannot be read costs only itself; the key ends the walk, which seeks on from it.
Row readRow(M000FilWork& work) {
  Row r;
  r.key = snull(slotSys, QStringLiteral("A000")).toString();
  m000filStep(work, [&r] { r.file = snull(slotSys, QStringLiteral("A011")).toString(); });
  m000filStep(work, [&r] { r.table = snull(slotSys, QStringLiteral("A012")).toString(); });
  m000filStep(work, [&r] { r.position = snull(slotSys, QStringLiteral("I011")).toInt(); });
  return r;
}

void registerTable(const Row& r) {
  ProcessState& s = g();
  if (r.position == -1) {
    s.strTblName[0] = r.key.mid(1);
    s.strTblFile[0] = r.file;
  } else if (r.position > 0) {
    if (r.position > kLastPosition) db::raise(db::kErrSubscript);
    s.strTblName[static_cast<std::size_t>(r.position)] = r.table.toUpper();
    s.strTblFile[static_cast<std::size_t>(r.position)] = r.file;
  }
}

void appendTo(std::initializer_list<int> grids, const QString& path) {
  for (const int i : grids) appendFileRow(fileGrid(i), path);
}

// A registered file goes into the grids once; false when it was listed before, or when it is
// not there (a run would only fail on it).
bool takeFile(Walk& walk, const Row& r, std::initializer_list<int> grids) {
  if (M000ShortPath(r.file).isEmpty()) return false;
  const QString key = fileKey(r.file);
  if (walk.taken.contains(key)) return false;
  walk.taken.insert(key);
  appendTo(grids, r.file);
  return true;
}

// The companion files that the data file links, into the same grids; they count as taken.
void linkedFiles(Walk& walk, const Row& r, std::initializer_list<int> grids) {
  QString list;
  runCallees().maintelink(r.file, list);
  const QStringList files = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  for (const QString& file : files) appendTo(grids, file);
  for (const QString& file : files) walk.taken.insert(fileKey(file));
}

void registerFolder(Walk& walk, int kind, const QString& folder) {
  ProcessState& s = g();
  const auto k = static_cast<std::size_t>(kind);
  const QString key = fileKey(folder);
  if (walk.folders[k].contains(key)) return;
  walk.folders[k].insert(key);
  s.strSetFolder[k] << folder;
  ++s.lngSetCount[2 + k];
}

// A chosen base-price data set: its file is listed once however many of its tables are chosen.
void baseDataSet(Walk& walk, M000FilWork& work, const Row& r) {
  ProcessState& s = g();
  work.copyFolder = folderOf(r.file);
  const QString key = fileKey(r.file);
  if (walk.taken.contains(key)) return;
  walk.taken.insert(key);
  s.strSetFileName[0] << nameOf(r.file).toLower();
  s.strSetFilePath[0] << r.file;
  ++s.lngSetCount[0];
  registerFolder(walk, 0, folderOf(r.file));
}

// A chosen rental data set: one entry per chosen table.
void rentalDataSet(Walk& walk, M000FilWork& work, const Row& r) {
  ProcessState& s = g();
  work.copyFolder = folderOf(r.file);
  s.strSetTableId << r.table.toUpper();
  s.strSetFileName[1] << nameOf(r.file).toLower();
  s.strSetFilePath[1] << r.file;
  ++s.lngSetCount[1];
  registerFolder(walk, 1, folderOf(r.file));
}

void addToDelList(int element, const QString& file) {
  if (element < 0 || element > kLastPosition) db::raise(db::kErrSubscript);
  g().strDelList[static_cast<std::size_t>(element)] += file + QLatin1Char('|');
}

// Standard unit-price files are offered for deletion by fiscal year, user ones together.
void deleteListStep(Walk& walk, const Row& r) {
  const QString head = r.key.left(4);
  if (head == QLatin1String("X110") || head == QLatin1String("X120")) {
    const QString year = nameOf(r.file).left(6);
    const auto found = walk.years.find(year);
    if (found != walk.years.end()) {
      addToDelList(found->second, r.file);
      return;
    }
    QComboBox& kinds = loadedM000F().Combo(20);
    const int n = kinds.count();
    kinds.addItem(year + QStringLiteral("単価ﾃﾞｰﾀ"));
    walk.years[year] = n;
    addToDelList(n, r.file);
  } else if (head == QLatin1String("X210") || head == QLatin1String("X220")) {
    addToDelList(1, r.file);
  }
}

void unitPriceRow(Walk& walk, M000FilWork& work, const Row& r) {
  ProcessState& s = g();
  const QString head = r.key.left(4);
  if (head == QLatin1String("T114")) s.strStdFile = r.file;
  if (head == QLatin1String("T214")) s.strUserFile = r.file;
  if (head == QLatin1String("X110")) baseDataSet(walk, work, r);
  if (head == QLatin1String("X120")) rentalDataSet(walk, work, r);
}

// その他: the grids of backup, optimise and update information, and the delete lists.
void otherOperationsRow(Walk& walk, const Row& r) {
  const QChar kind = r.key.size() > 1 ? r.key.at(1) : QChar();
  if (kind == u'0') {
    if (takeFile(walk, r, {30, 33})) linkedFiles(walk, r, {30, 33});
  } else if (kind == u'1') {
    if (takeFile(walk, r, {33, 34})) deleteListStep(walk, r);
  } else if (kind == u'2' || kind == u'5') {
    if (takeFile(walk, r, {30, 33})) deleteListStep(walk, r);
  } else if (kind == u'3' || kind == u'4') {
    takeFile(walk, r, {30, 33});
  }
}

void backupRow(Walk& walk, const Row& r) {
  const QChar kind = r.key.size() > 1 ? r.key.at(1) : QChar();
  if (kind == u'0') {
    if (takeFile(walk, r, {4})) linkedFiles(walk, r, {4});
  } else if (kind == u'2' || kind == u'4') {
    takeFile(walk, r, {4});
  }
}

void act(int operation, Walk& walk, M000FilWork& work, const Row& r) {
  ProcessState& s = g();
  switch (operation) {
    case -1:
    case 0:
    case 2:
      unitPriceRow(walk, work, r);
      break;
    case 1:
      if (r.key == QLatin1String("T114")) {
        s.strStdFile = r.file;
        work.copyFolder = folderOf(r.file);
      }
      if (r.key == QLatin1String("T214")) s.strUserFile = r.file;
      break;
    case 3:
      otherOperationsRow(walk, r);
      break;
    case 4:
      backupRow(walk, r);
      break;
    case 5:
      if (r.key.size() > 1 && r.key.at(1) == u'0') takeFile(walk, r, {30, 33});
      break;
    case 6:
      if (r.key == QLatin1String("T154")) s.strStdFile = r.file;
      if (r.key == QLatin1String("T254")) s.strUserFile = r.file;
      break;
    case 7:
      if (r.key == QLatin1String("\\LINK")) takeFile(walk, r, {30, 33});
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 25, QStringLiteral("m000fil"),
                    QStringLiteral(".lab0"), QString::number(operation));
  }
}

}  // namespace

void m000fils000(M000FilWork& work) {
  const int operation = loadedM000F().Lab0;
  db::Recordset& rs = g().rsSlot[slotSys];
  rs.setIndex(QStringLiteral("Key00"));
  Walk walk;
  rs.seek(QStringLiteral(">="), {QString()});
  while (!rs.noMatch()) {
    const Row r = readRow(work);
    m000filStep(work, [&] { registerTable(r); });
    if (!r.file.isEmpty()) m000filStep(work, [&] { act(operation, walk, work, r); });
    rs.seek(QStringLiteral(">"), {r.key});
  }
}

}  // namespace vqm
