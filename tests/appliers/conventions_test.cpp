// The table-state text, its two tests and the changed-table list.

#include "appliers/conventions.h"

#include "common/state.h"

#include "support/vqm_test.h"

#include <gtest/gtest.h>

using namespace vqm;

namespace {

// Only an incoming number that sorts strictly after the target applies. Numbers that compare equal
// never apply, even when the texts after them differ.
TEST(SerialTest, ComparesTheUpdateNumbersAsText) {
  const struct {
    const char* incoming;
    const char* target;
    bool applies;
  } cases[] = {
      {"0013      0001 t", "0012      0001 t", true},
      {"0012      0001 t", "0012      0009 u", false},  // equal: already applied
      {"0012", "0013", false},
      {"", "0012", false},     // no incoming number never applies
      {"0001", "", true},      // any number applies against an empty target
      {"A001", "9999", true},  // text order, not numbers
      {"0012", "001", true},   // a longer text sorts after its prefix
  };
  // The message prints both texts, so a failing case can be told apart from the other six.
  for (const auto& c : cases) {
    EXPECT_EQ(serialApplies(QString::fromUtf8(c.incoming), QString::fromUtf8(c.target)), c.applies)
        << c.incoming << " / " << c.target;
  }
}

// The new number overwrites the first characters, and the text keeps its length. "12" becomes
// "00", the first two characters of "0013". An empty number leaves the text as it was.
TEST(TableState, TakingTheUpdateNumberKeepsTheRestAndNeverGrows) {
  EXPECT_EQ(withUpdateNumber(QStringLiteral("0012  ab  0003 表題"), QStringLiteral("0013")),
            QStringLiteral("0013  ab  0003 表題"));
  EXPECT_EQ(withUpdateNumber(QStringLiteral("12"), QStringLiteral("0013")), QStringLiteral("00"));
  EXPECT_EQ(withUpdateNumber(QStringLiteral("0012xx"), QStringLiteral("")),
            QStringLiteral("0012xx"));
}

// Characters 11 to 14 (counting from 1) of "0012      0006 表" are "0006", which gives 6. "0012
// 12" still reads 12 from the two characters that are there. Blanks, a text too short to reach
// position 11, or letters all throw RuntimeError number 13.
TEST(TableState, KindNumberIsCharacters11To14AndMustBeANumber) {
  EXPECT_EQ(kindNumber(QStringLiteral("0012      0006 表")), 6);
  EXPECT_EQ(kindNumber(QStringLiteral("0012      12")), 12);
  for (const QString& bad : {QStringLiteral("0012          表"), QStringLiteral("0012"),
                             QStringLiteral("0012      ab01")}) {
    try {
      kindNumber(bad);
      ADD_FAILURE() << bad.toStdString();
    } catch (const text::RuntimeError& e) {
      EXPECT_EQ(e.number(), 13);
    }
  }
  // As worked numbers, 3 (binary 011) and 6 (110) share a set bit, while 2 (010) and 5 (101) share
  // none.
  EXPECT_TRUE(kindsShare(3, 6));
  EXPECT_FALSE(kindsShare(2, 5));
}

class UpdTablesTest : public vqmtest::VqmTest {};

// Tables are joined with ":" and a repeat is not added again. Once the list holds the removed
// mark, nothing more is added to it.
TEST_F(UpdTablesTest, ListsEachTableOnceAndKeepsTheRemovedMark) {
  addUpdTable(QStringLiteral("T116"));
  addUpdTable(QStringLiteral("T126"));
  addUpdTable(QStringLiteral("T116"));
  EXPECT_EQ(g().strUpdTables, QStringLiteral("T116:T126"));
  addUpdTable(QStringLiteral("t146"));  // the search is case-sensitive
  EXPECT_EQ(g().strUpdTables, QStringLiteral("T116:T126:t146"));

  g().strUpdTables = QStringLiteral("削除済み");
  addUpdTable(QStringLiteral("T116"));
  EXPECT_EQ(g().strUpdTables, QStringLiteral("削除済み"));
}

}  // namespace
