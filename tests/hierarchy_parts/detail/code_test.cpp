// The next free detail code of a head in a book.

#include "detail_fixture.h"

#include "hierarchy_parts/m200code.h"

#include "common/state.h"

#include "text/error.h"

using namespace vqm;
using namespace detailtest;

namespace {

class CodeTest : public DetailTest {};

// Pads to the twenty-digit serial width that code uses, so a test can write serials that code
// cannot take as an int.
QString twenty(const QString& digits) { return digits.rightJustified(20, '0'); }

// The expected code is the highest serial of head DZ1 in the book plus one, with branch 0000. For
// example, serials 12 and 41 with branch 3 give 42. Other heads and later books do not count. An
// empty book after a book that uses the head starts again at 1.
TEST_F(CodeTest, TheNextSerialOfTheHeadWithBranchZero) {
  struct Case {
    const char* what;
    Rows target;
    qint32 book;
    QString expected;
  };
  const QString d = "DZ1";
  const Case cases[] = {
      {"empty table", {}, 1, code(d, 1)},
      {"serial 41 branch 3",
       {Detail{1, code(d, 12), "n"}.values(), Detail{1, code(d, 41, 3), "n"}.values(),
        Detail{1, code("DZ2", 99), "n"}.values()},
       1,
       code(d, 42)},
      {"only other heads", {Detail{1, code("DZ0", 5), "n"}.values()}, 1, code(d, 1)},
      {"carry over nineteen nines",
       {Detail{1, d + twenty("0" + QString(19, '9')) + "0000", "n"}.values()},
       1,
       d + "1" + QString(19, '0') + "0000"},
      {"up to twenty nines",
       {Detail{1, d + QString(19, '9') + "8" + "0001", "n"}.values()},
       1,
       d + QString(20, '9') + "0000"},
      {"empty book after a book with the head",
       {Detail{1, code(d, 17), "n"}.values(), Detail{2, code("DZ9", 3), "n"}.values()},
       2,
       code(d, 18)},
      {"codes of a later book do not count", {Detail{3, code(d, 70), "n"}.values()}, 2, code(d, 1)},
  };
  for (const Case& c : cases) {
    // Slot 61 holds T214 in the target file. Each case rebuilds both files.
    open({{61, c.target}});
    EXPECT_EQ(M200NextA000(61, c.book, d), c.expected) << c.what;
    // The search must leave the recordset on Key00.
    EXPECT_EQ(g().rsSlot[61].index(), "Key00") << c.what;
  }
}

TEST_F(CodeTest, AHeadWhoseSerialsAreUsedUpRaisesTheOverflowError) {
  // A code of twenty nines with its branch lies above the search value and is not seen.
  open({{61,
         {Detail{1, "DZ1" + QString(20, '9') + "0000", "n"}.values(),
          Detail{1, code("DZ1", 7), "n"}.values()}}});
  EXPECT_EQ(M200NextA000(61, 1, "DZ1"), code("DZ1", 8));
  // A stem of twenty nines is found: no 21st digit is made up.
  open({{61, {Detail{1, "DZ1" + QString(20, '9'), "n"}.values()}}});
  try {
    M200NextA000(61, 1, "DZ1");
    ADD_FAILURE() << "no error";
  } catch (const text::RuntimeError& e) {
    // Running out of serials is reported as runtime error 6.
    EXPECT_EQ(e.number(), 6);
  }
}

TEST_F(CodeTest, ClassLettersOfTheDataKinds) {
  // Each kind from 0 to 13 is checked against its position in this array.
  const QString letters[] = {"", "D", "H", "J", "P", " ", "B", "K", "B", " ", "O", " ", "A", ""};
  for (int kind = 0; kind <= 13; ++kind) EXPECT_EQ(m200ClassLetter(kind), letters[kind]) << kind;
}

}  // namespace
