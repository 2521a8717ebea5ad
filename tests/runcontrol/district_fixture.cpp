#include "district_fixture.h"

#include "support/sysdb_fixture.h"

#include "db/db.h"
#include "lha/lha.h"
#include "sample/databases.h"
#include "sample/hierarchy.h"
#include "sample/tables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace vqmtest {
namespace {

using Rows = std::vector<QVariantList>;

void withDatabase(const QString& file, const QString& letter,
                  const std::function<void(db::Database&)>& work) {
  db::Workspace ws;
  db::Database d = ws.openDatabase(file, false, false, testPassword(letter));
  work(d);
  ws.close();
}

// A hierarchy kind's tables: its two standard-side tables and their user twins.
struct Kind {
  QString hierarchy;  // "T1x6"
  QString detail;     // "T1x4"
  QString userSide;   // the user side's table of side rows the kind reads ("" none)
  QString letter;     // the class letter that heads the kind's detail codes
};

const Kind kKind10{"T186", "T184", "T282", "O"};
const Kind kKind12{"T146", "T144", "", "A"};

// A detail code of the kind numbered in the file that holds it (class "Z"): the class letter,
// "Z", "0", a serial of 20 digits and a branch of 4.
QString code(const Kind& k, int serial, int branch = 0) {
  return k.letter + "Z0" + QStringLiteral("%1").arg(serial, 20, 10, QChar('0')) +
         QStringLiteral("%1").arg(branch, 4, 10, QChar('0'));
}

// A detail row of book 0 under its owning node (A004), valid from April 2024 on.
QVariantList detailOf(const QString& code, const QString& node, const QString& marks = QString()) {
  QVariantList row = sample::detail(0, code, marks);
  row[2] = node;
  return row;
}

QString userSide(const QString& table) { return "T2" + table.mid(2); }

// Every data table carries its state text, at the installed update number.
db::TableDef described(const db::TableDef& def) {
  return sample::describedTable(def, sample::kInstalledUpdate, 1, "地区" + def.name);
}

std::vector<db::TableDef> kindTables(const Kind& k, bool withDetail = true) {
  std::vector<db::TableDef> defs = {described(sample::hierarchyTableDef(k.hierarchy)),
                                    described(sample::hierarchyTableDef(userSide(k.hierarchy)))};
  if (withDetail) {
    defs.push_back(described(sample::detailTableDef(k.detail)));
    defs.push_back(described(sample::detailTableDef(userSide(k.detail))));
  }
  if (!k.userSide.isEmpty()) defs.push_back(sample::describedSideTableDef(k.userSide));
  return defs;
}

// The installed files get the kinds' tables of their side; the user file holds a node of the
// user's own in each.
void addInstalledTables(const sample::Layout& l) {
  withDatabase(l.stdFile(), "B", [](db::Database& d) {
    for (const Kind& k : {kKind10, kKind12}) {
      d.createTable(described(sample::hierarchyTableDef(k.hierarchy)));
      d.createTable(described(sample::detailTableDef(k.detail)));
    }
  });
  withDatabase(l.userFile(), "C", [](db::Database& d) {
    for (const Kind& k : {kKind10, kKind12}) {
      d.createTable(described(sample::hierarchyTableDef(userSide(k.hierarchy))));
      d.createTable(described(sample::detailTableDef(userSide(k.detail))));
      if (!k.userSide.isEmpty()) d.createTable(sample::describedSideTableDef(k.userSide));
      sample::addRows(d, userSide(k.hierarchy), {sample::node(0, 12000, 7, 1, "自社")});
      // A detail row of an earlier district delivery, and one of the user's own under the
      // user's node.
      sample::addRows(
          d, userSide(k.detail),
          {detailOf(code(k, 9), "20001", "代理店=data;"), detailOf(code(k, 3), "12000")});
    }
  });
}

// The new tables are registered; the installed design document is, under T000, by the sample
// itself.
void registerTables(const sample::Layout& l) {
  Rows rows;
  int position = 100;
  for (const Kind& k : {kKind10, kKind12}) {
    for (const QString& t : {k.hierarchy, k.detail}) {
      rows.push_back({t, "地区" + t, l.stdFile(), t, ++position});
      rows.push_back({userSide(t), "地区" + t, l.userFile(), userSide(t), ++position});
    }
    if (!k.userSide.isEmpty()) {
      rows.push_back({k.userSide, "地区" + k.userSide, l.userFile(), k.userSide, ++position});
    }
  }
  withDatabase(l.sysDb(), "S", [&](db::Database& d) { sample::addRows(d, "S000", rows); });
}

// A district file of one kind on the user side: its marker row and the kind's rows.
void kindFile(const QString& file, const Kind& k, const QString& label, const Rows& nodes,
              const Rows& details = {}, const Rows& sides = {}, bool withDetail = true) {
  QFile::remove(file);
  sample::createMarkedFile(file, testPassword("C"), "書出_" + label + "_ﾕｰｻﾞｰ", label);
  withDatabase(file, "C", [&](db::Database& d) {
    for (const db::TableDef& t : kindTables(k, withDetail)) d.createTable(t);
    sample::addRows(d, userSide(k.hierarchy), nodes);
    if (!details.empty()) sample::addRows(d, userSide(k.detail), details);
    if (!sides.empty()) sample::addRows(d, k.userSide, sides);
  });
}

void designDocument(const QString& file) {
  QFile::remove(file);
  sample::createMarkedFile(file, testPassword("A"), "設計書", "金入設計書");
}

}  // namespace

void addDistrictFiles(const sample::Layout& l, bool damaged) {
  const QString dir = l.districtDir() + "/";
  for (const QString& name : QDir(dir).entryList(QDir::Files)) QFile::remove(dir + name);
  addInstalledTables(l);
  registerTables(l);

  designDocument(dir + districtDesignName());
  // The district node's item in two branches, each with a side row.
  kindFile(dir + "地区10.mdb", kKind10, "出力帳票",
           {sample::node(0, 20001, 7, 1, "地区帳票", "代理店=data;")},
           {detailOf(code(kKind10, 1), "20001"), detailOf(code(kKind10, 1, 1), "20001", "版=2;")},
           {sample::side(0, code(kKind10, 1), 1, 0), sample::side(0, code(kKind10, 1, 1), 1, 0)});
  const QString stage = l.appPath + "/Temp/stage";
  QDir().mkpath(stage);
  const QString inner = stage + "/地区12.mdb";
  kindFile(inner, kKind12, "内訳表", {sample::node(0, 30001, 7, 1, "地区内訳", "代理店=data;")}, {},
           {}, !damaged);
  lha::addFile(dir + "地区12.lzh", inner);
  QDir(stage).removeRecursively();

  std::vector<sample::ListedFile> listed;
  for (const QString& name : {districtDesignName(), QString("地区10.mdb"), QString("地区12.lzh")}) {
    listed.push_back(
        {name, "地区/", QDateTime(QDate(2024, 6, 1), QTime(10, 0)), QFileInfo(dir + name).size()});
  }
  sample::addListedFiles(l.suppliedList(), testPassword("W"), listed);
}

}  // namespace vqmtest
