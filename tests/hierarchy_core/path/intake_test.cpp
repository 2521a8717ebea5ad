// Which rows of a hierarchy file the general path takes in: nodes below the top of the kind's
// book, detail rows of that book whose code is headed by the kind's class letter (or "H"),
// and only from the tables the kind reads (kind 12 reads its user-side pair T246/T244 from any
// file). Rows outside these rules are passed over without a record, as a file of another kind
// would be; test files of the whole runs were once written so and brought nothing in.

#include "path_fixture.h"

#include "hierarchy_core/m200branches.h"

#include "common/state.h"

#include <gtest/gtest.h>

namespace pathtest {

using namespace vqm;

namespace {

// A code numbered in its file (class "Z"): the head, a serial of 20 digits, branch 0000.
QString code(const QString& head, int serial) {
  return head + QStringLiteral("%1").arg(serial, 20, 10, QChar('0')) + QStringLiteral("0000");
}

QVariantList detailOf(qint32 book, const QString& code, const QString& node) {
  QVariantList row = detail(book, code);
  row[2] = node;
  return row;
}

// One column of every row of a target table.
QStringList column(const QStringList& rows, int at) {
  QStringList out;
  for (const QString& row : rows) out << row.section(QLatin1Char(','), at, at);
  return out;
}

class IntakeTest : public PathTest {};

TEST_F(IntakeTest, OnlyTopNodesOfTheBookAndCodesOfTheKindComeInFromTheTablesItReads) {
  // The kind and the file: a district file of kind 10, a standard file of kind 12.
  struct File {
    int kind, inttiku, intmode;
  };
  const File district{10, -1, 0};
  const File standard{12, 0, 101};
  struct Case {
    const char* what;
    File file;
    Content source;
    QStringList names;  // M010 of the target hierarchy table
    QStringList codes;  // A000 of the target detail table
  };
  const QString o1 = code("OZ0", 1);
  const QString a1 = code("AZ0", 1);
  const QString h1 = code("HZ0", 1);
  const QVariantList top = node(0, 20001, 7, 1, "N");
  const std::vector<Case> cases = {
      {"a top node and its item's row",
       district,
       {{"T286", {top}}, {"T284", {detailOf(0, o1, "20001")}}},
       {"N"},
       {o1}},
      {"a node under parent 0 is no top node",
       district,
       {{"T286", {node(0, 20001, 0, 1, "N")}}},
       {},
       {}},
      {"a detail row of another book", district, {{"T284", {detailOf(1, o1, "20001")}}}, {}, {}},
      {"codes of other kinds' letters",
       district,
       {{"T284", {detailOf(0, code("DZ0", 1), "20001"), detailOf(0, code("8Z0", 1), "20001")}}},
       {},
       {}},
      {"a code headed H serves every kind",
       district,
       {{"T284", {detailOf(0, h1, "20001")}}},
       {},
       {h1}},
      {"the standard-side tables of a user-side file",
       district,
       {{"T186", {top}}, {"T184", {detailOf(0, o1, "20001")}}},
       {},
       {}},
      {"kind 12 of a standard file reads T246 and T244",
       standard,
       {{"T246", {top}}, {"T244", {detailOf(0, a1, "20001")}}},
       {"N"},
       {a1}},
      {"and never T146 and T144",
       standard,
       {{"T146", {top}}, {"T144", {detailOf(0, a1, "20001")}}},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    open(c.file.kind, c.file.inttiku, c.file.intmode, {}, c.source);
    m200General(call);
    EXPECT_EQ(column(targetRows(call.tblTarget[0]), 7), c.names);
    EXPECT_EQ(column(targetRows(call.tblTarget[1]), 1), c.codes);
    if (c.file.kind == 12) {
      // The target's standard-side pair stays as it was.
      EXPECT_EQ(targetRows("T146"), QStringList());
      EXPECT_EQ(targetRows("T144"), QStringList());
    }
    EXPECT_EQ(log(), QStringList());
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

}  // namespace

}  // namespace pathtest
