/*
 * Builds a database file of generated unit-price rows through the project's table-database engine.
 * itemTable defines one table of ten typed fields with a unique primary key. addRow fills one row
 * from a seeded generator, so the same seed gives the same sequence of rows. buildDatabase creates
 * the file, adds rows in batches of 5000, and commits each batch, stopping once the file on disk
 * has reached the requested size.
 */
#pragma once

// Database files of the kind the suite installs: a unit-price table of coded rows with
// Japanese item names, built through the project's own table-database engine.

#include "db/db.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <array>

namespace bench {

// Fields of fixed-size types are given no size and keep the default 0; only the Text fields pass a
// length.
inline db::FieldDef itemField(const char* name, db::FieldType type, int size = 0) {
  db::FieldDef f;
  f.name = QString::fromLatin1(name);
  f.type = type;
  f.size = size;
  return f;
}

inline db::TableDef itemTable() {
  db::TableDef def;
  // buildDatabase opens its recordset by this same name, so the two strings must match.
  def.name = QStringLiteral("T120単価");
  def.fields = {
      itemField("A000", db::FieldType::Text, 10), itemField("B000", db::FieldType::Text, 12),
      itemField("L000", db::FieldType::Long),     itemField("I000", db::FieldType::Integer),
      itemField("T001", db::FieldType::Text, 60), itemField("T002", db::FieldType::Text, 10),
      itemField("D001", db::FieldType::Double),   itemField("D002", db::FieldType::Double),
      itemField("DT01", db::FieldType::Date),     itemField("M001", db::FieldType::Memo)};
  db::IndexDef key;
  key.name = QStringLiteral("Key00");
  // The key stays unique because L000 holds the row number p, which differs on every row; A000 and
  // I000 only group rows in runs of 64.
  key.fields = {QStringLiteral("A000"), QStringLiteral("L000"), QStringLiteral("I000")};
  key.primary = true;
  key.unique = true;
  key.required = true;
  def.indexes = {key};
  return def;
}

// Coded rows as the suite's unit-price tables hold them: work-type codes, item codes,
// Japanese item names made of a few hundred words, units, prices, dates, a remark now and then.
inline void addRow(db::Recordset& rs, int p, QRandomGenerator& rng) {
  static const std::array<const char16_t*, 16> works = {u"鉄筋コンクリート",
                                                        u"型枠",
                                                        u"足場",
                                                        u"掘削",
                                                        u"埋戻し",
                                                        u"運搬",
                                                        u"舗装",
                                                        u"擁壁",
                                                        u"側溝",
                                                        u"護岸",
                                                        u"法面",
                                                        u"基礎",
                                                        u"ﾌﾟﾚｷｬｽﾄ",
                                                        u"交通誘導",
                                                        u"仮設",
                                                        u"植栽"};
  static const std::array<const char16_t*, 8> kinds = {u"工",   u"材料費", u"労務費", u"機械損料",
                                                       u"据付", u"撤去",   u"補修",   u"設置"};
  static const std::array<const char16_t*, 7> units = {u"m3", u"m2",   u"m", u"t",
                                                       u"本", u"箇所", u"式"};
  // w picks the work name in T001 and also the hundreds of the B000 code, so the two agree: w=3
  // gives the name 掘削 and a code from 1030 to 1039.
  const int w = static_cast<int>(rng.bounded(16));
  rs.addNew();
  // p=130 gives 工種0002 here, with I000 = 2 below.
  rs.setValue(QStringLiteral("A000"), QStringLiteral("工種%1").arg(p / 64, 4, 10, QChar(u'0')));
  rs.setValue(QStringLiteral("B000"), QStringLiteral("%1-%2")
                                          .arg(1000 + w * 10 + static_cast<int>(rng.bounded(10)))
                                          .arg(rng.bounded(10000), 4, 10, QChar(u'0')));
  rs.setValue(QStringLiteral("L000"), p);
  rs.setValue(QStringLiteral("I000"), p % 64);
  // With w=3, kind 0, heights 3 and 7 and section 2, the name reads 掘削工 H=3.7m 第2工区; heights run
  // from 0.0 to 4.9 and sections from 1 to 9.
  rs.setValue(QStringLiteral("T001"), QStringLiteral("%1%2 H=%3.%4m 第%5工区")
                                          .arg(QString::fromUtf16(works[w]))
                                          .arg(QString::fromUtf16(kinds[rng.bounded(8)]))
                                          .arg(rng.bounded(5))
                                          .arg(rng.bounded(10))
                                          .arg(rng.bounded(9) + 1));
  rs.setValue(QStringLiteral("T002"), QString::fromUtf16(units[rng.bounded(7)]));
  // D001 runs from 0.0 to 199999.9 in steps of 0.1, and D002 from 0.00 to 99.99.
  rs.setValue(QStringLiteral("D001"), rng.bounded(2000000) / 10.0);
  rs.setValue(QStringLiteral("D002"), rng.bounded(10000) / 100.0);
  // The date falls within 3000 days after 2015-04-01, always at midnight.
  rs.setValue(QStringLiteral("DT01"),
              QDateTime(QDate(2015, 4, 1).addDays(rng.bounded(3000)), QTime(0, 0)));
  // About one row in four gets a remark; the other rows leave M001 unset.
  if (rng.bounded(4) == 0) {
    rs.setValue(QStringLiteral("M001"),
                QStringLiteral("備考: %1年度改定 単価は%2円、施工条件により補正する。")
                    .arg(2015 + rng.bounded(10))
                    .arg(rng.bounded(100000)));
  }
  // This closes the row that addNew began, after all of its fields have been set.
  rs.update();
}

// A database of such rows, unencrypted when the password is empty, about `bytes` long.
inline void buildDatabase(const QString& path, const QString& password, qint64 bytes,
                          quint32 seed) {
  db::Workspace ws;
  db::Database d = ws.createDatabase(path, password);
  d.createTable(itemTable());
  db::Recordset rs = d.openRecordset(QStringLiteral("T120単価"));
  QRandomGenerator rng(seed);
  // The size is checked only after each commit, at p = 4999, 9999 and so on. So at least 5000 rows
  // are always written, and the file can pass `bytes` by up to one batch.
  for (int p = 0;; ++p) {
    addRow(rs, p, rng);
    if (p % 5000 == 4999) {
      ws.commitAll();
      if (QFileInfo(path).size() >= bytes) break;
    }
  }
  // Objects are closed in the reverse order of their opening.
  rs.close();
  d.close();
  ws.close();
}

}  // namespace bench
