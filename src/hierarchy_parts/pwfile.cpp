/*
 * Deletes and creates the labour-rate text files of the edition's Vq標準 folder; a file belongs to a
 * table when its name contains the table's name. PWFileDel removes every such file. PWFileMake
 * does nothing while any such file exists. Otherwise it asks the sibling component's Show_Kihon to
 * write the files, passing the four data files and the table's detail class. Both functions trace
 * their steps through traceput.
 */
#include "hierarchy_parts/pwfile.h"

#include "common/files.h"
#include "common/logs.h"
#include "common/sibling.h"
#include "common/state.h"
#include "hierarchy_parts/m200tbl.h"

#include "os/paths.h"

#include <QDir>
#include <QFile>

namespace vqm {
namespace {

const QString kDel = QStringLiteral(",[M200B PWFileDel]　PW関連ファイル削除");
const QString kMake = QStringLiteral(",[M200B PWFileMake]　PW関連ファイル作成");

// The folder's files, as the file system lists them.
QStringList filesOf(const QString& folder) {
  // Hidden files are included, and the order is the file system's. Neither caller depends on the
  // order, since each one only tests names.
  return QDir(os::findExisting(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
}

// The detail class ("明細区分") the component is given for a table; "" for another table.
QString detailClassOf(const QString& table) {
  if (table == QLatin1String("t116")) return QStringLiteral("D");
  if (table == QLatin1String("t156")) return QStringLiteral("B");
  if (table == QLatin1String("t154")) return QStringLiteral("J");
  if (table == QLatin1String("t124")) return QStringLiteral("H");
  return QString();
}

}  // namespace

// Nothing is inserted between strPDPath and strOEMName, so any separator between them has to come
// from strPDPath.
QString pwFileFolder() { return g().strPDPath + g().strOEMName + QStringLiteral("/Vq標準/"); }

void PWFileDel(const QString& table) {
  const QString folder = pwFileFolder();
  traceput(kDel + QStringLiteral("　対象パス:") + folder);
  if (fsofolderexist(folder) == 0) return;
  traceput(kDel + QStringLiteral("　対象:") + table);
  const QString found = os::findExisting(folder);
  for (const QString& name : filesOf(folder)) {
    // table is compared as given against the lower-cased file name, so a table name passed with
    // capitals matches no file.
    if (!name.toLower().contains(table)) continue;
    const QString path = QDir(found).filePath(name);
    traceput(kDel + QStringLiteral("ﾌｧｲﾙ:") + path);
    QFile::remove(path);
  }
}

void PWFileMake(const QString& table, qint32& err, int& show, QString& msg) {
  const QString folder = pwFileFolder();
  if (fsofolderexist(folder) == 0) return;
  const QString lower = table.toLower();
  for (const QString& name : filesOf(folder)) {
    // A single file of the table is enough: err is left untouched and nothing is made.
    if (name.toLower().contains(lower)) return;
  }
  err = 0;
  const QString detail = detailClassOf(lower);
  // err is already 0 here, so an unknown table reports success with nothing made.
  if (detail.isEmpty()) return;
  traceput(kMake + QStringLiteral("　対象:") + table);
  const ProcessState& s = g();
  const ComponentTexts params = {
      {QStringLiteral("モード"), QStringLiteral("Vq標準テキスト作成_読込")},
      {QStringLiteral("ProCode"), QString::number(s.ProCode)},
      {QStringLiteral("ProKubu"), QString::number(s.ProKubu)},
      {QStringLiteral("標準mdb"), M200TblFile(QStringLiteral("T154"), 0)},
      {QStringLiteral("ﾕｰｻﾞｰmdb"), M200TblFile(QStringLiteral("T254"), 1)},
      {QStringLiteral("学習mdb"), M200TblFile(QStringLiteral("T330"), 0)},
      {QStringLiteral("その他mdb"), M200TblFile(QStringLiteral("T400"), 0)},
      {QStringLiteral("明細区分"), detail},
  };
  QStringList shown;
  // The trace shows every parameter value except the two process codes.
  for (const auto& [key, value] : params) {
    if (key != QLatin1String("ProCode") && key != QLatin1String("ProKubu")) shown << value;
  }
  traceput(kMake + QLatin1Char(':') + shown.join(QStringLiteral(" / ")));
  ComponentTexts answer;
  ComponentError error;
  const bool done = callComponent(QStringLiteral("Show_Kihon"), params, answer, error);
  traceput(kMake + QStringLiteral(" gn7Halvern.Show_Kihon実行結果：") +
           QString::number(error.number));
  // Only True is success: a component that answers otherwise has made no files either.
  if (!done || error.number != 0) {
    err = kPwFileFailed;
    show = 0;
    // A component error keeps its own description. Only a false answer with error number 0 gets
    // the generic text naming the table.
    msg = error.number != 0 ? error.description
                            : QStringLiteral("PW関連ファイル(") + table +
                                  QStringLiteral(")を作成できませんでした。");
  }
  traceput(kMake + QStringLiteral("　対象:") + table);
}

}  // namespace vqm
