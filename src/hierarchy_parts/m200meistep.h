#pragma once

// What the detail walk and the detail copies share: the record steps of one call with their
// one error code, the yields, the warnings, the side tables of a data kind and the source
// rows of a node collected before anything is written.

#include "hierarchy_parts/m200kai.h"
#include "hierarchy_parts/m200treerows.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

namespace db {
class Recordset;
}

namespace vqm {

// Field and index names of the detail and side tables.
namespace m200f {
inline const QString A000 = QStringLiteral("A000");
inline const QString A004 = QStringLiteral("A004");
inline const QString D000 = QStringLiteral("D000");
inline const QString D001 = QStringLiteral("D001");
inline const QString D010 = QStringLiteral("D010");
inline const QString I000 = QStringLiteral("I000");
inline const QString I010 = QStringLiteral("I010");
inline const QString L000 = QStringLiteral("L000");
inline const QString L003 = QStringLiteral("L003");
inline const QString M900 = QStringLiteral("M900");
inline const QString Key00 = QStringLiteral("Key00");
inline const QString Key01 = QStringLiteral("Key01");
}  // namespace m200f

// What the core hands the detail pass: the kind, the four slot groups, the book and the file.
struct M200DetailCall {
  int kind;
  const M200Slots& twin;
  const M200Slots& src;
  const M200Slots& other;
  const M200Slots& tgt;
  qint32 book;
  int inttiku;
  int intmode;
};

// The record steps of one call: each failure is logged once, by the step that failed (kind 6,
// the recordset's table as subject), and makes the call's result -1.
class M200Steps {
 public:
  bool remove(int slot) { return run(slot, Step::Delete); }
  bool addNew(int slot) { return run(slot, Step::AddNew); }
  // Saves the pending row; a row that could not be saved is dropped, never saved later.
  bool update(int slot) { return run(slot, Step::Update); }
  int result = 0;

 private:
  enum class Step { Delete, AddNew, Update };
  bool run(int slot, Step step);
};

// The yields of a call: after a row, and the timed one (more than 3 whole seconds since the
// last timed yield or the start).
class M200Pace {
 public:
  M200Pace();
  static void yield();
  void timed();

 private:
  // Milliseconds since the epoch: the timed yield is asked after every row, and a local time
  // looks the time zone up.
  qint64 lastMs_ = 0;
};

bool m200Cancelled();

// "予期しない select 文です。[vqmm200] N (routine) expression = value".
void m200Warn(int no, const QString& routine, const QString& expression, const QString& value);

// Row tests on the current row of a recordset; a Null never matches.
bool m200InBook(const db::Recordset& rs, qint32 book);
bool m200Matches(const db::Recordset& rs, qint32 book, const QString& field, const QString& value);
// After a seek: a row found, not at the end, and matching.
bool m200Found(const db::Recordset& rs, qint32 book, const QString& field, const QString& value);
QString m200Text(const db::Recordset& rs, const QString& field);

// The last element of the side tables of a kind (2: none); -1 for a kind without a rule.
int m200SideCount(int kind);
// Kind 6 has table 6 (element 6) with rules of its own; 0 no, 1 yes, -1 a kind without a rule.
int m200HasTable6(int kind);
bool m200DistrictClass(const QVariant& i000);  // I000 from 20 to 29

// The option list with "代理店" set to "data".
QString m200WithDistrict(const QVariant& m900);
// The option list of a detail row numbered anew by the ordinary copy: Null as "", marked for a
// district file (inttiku -1); another inttiku than -1 or 0 is warned (33).
QString m200NewRowList(const QVariant& m900, int inttiku);

// One detail row as read, field by field.
struct M200Row {
  std::vector<std::pair<QString, QVariant>> fields;
  QVariant value(const QString& name) const;
  QString text(const QString& name) const { return value(name).toString(); }
  void set(const QString& name, const QVariant& v);
};

M200Row m200ReadRow(const db::Recordset& rs);

// The rows of (book, node) of a detail table on Key01, read whole before anything is written,
// in Key00 order (code, then the order number); keep decides which rows are taken.
std::vector<M200Row> m200NodeRows(int slot, qint32 book, const QString& node,
                                  const std::function<bool(const db::Recordset&)>& keep);

// The stems of the rows in order of their first row.
std::vector<QString> m200Stems(const std::vector<M200Row>& rows);

// Adds the row to the table, takes every field of it by name and saves it.
bool m200AddRow(M200Steps& steps, int slot, const M200Row& row);

// Deletes the rows of (book, code) on Key00; keep spares a row. The cancel flag ends the run
// when cancellable. False when a delete failed.
bool m200DeleteCode(M200Steps& steps, int slot, qint32 book, const QString& code, bool cancellable,
                    const std::function<bool(const db::Recordset&)>& keep = {});

// Copies the rows of (book, from) of fromSlot to toSlot under the code to (rows that take
// passes); paced after each row. False when an add or save failed.
bool m200CopyCode(M200Steps& steps, int fromSlot, int toSlot, qint32 book, const QString& from,
                  const QString& to, M200Pace& pace,
                  const std::function<bool(const db::Recordset&)>& take = {});

}  // namespace vqm
