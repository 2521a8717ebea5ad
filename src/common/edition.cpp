/*
 * Maps an edition code to the groups of editions it belongs to and to its display name. Each group
 * test takes a code; the forms without one apply it to this installation's edition.
 */
#include "common/edition.h"

#include "common/state.h"

namespace vqm {

bool siblingEdition(int edition) {
  return edition == 3 || edition == 9 || edition == 15 || edition == 18;
}

bool statusFileEdition(int edition) { return edition == 15 || edition == 18; }

bool downloadEdition(int edition) {
  // The sibling editions are included, so the download editions are 1, 3, 4, 5, 9, 15 and 18.
  return edition == 1 || edition == 4 || edition == 5 || siblingEdition(edition);
}

namespace {

// Installation data of the suite.
struct Edition {
  int code;
  const char16_t* name;
};
constexpr Edition kEditionNames[] = {
    {0, u"ハルヴェン"},    {3, u"ハルヴェンRJ"},  {6, u"ハルヴェンZ4"},  {7, u"ハルヴェンZ4-01"},
    {9, u"ハルヴェンLX"},  {10, u"ハルヴェンLW"}, {13, u"ハルヴェンN7"}, {14, u"ハルヴェンPY"},
    {15, u"ミルファⅡ"},    {16, u"ハルヴェンQF"}, {17, u"ハルヴェンQJ"}, {18, u"ミルファⅡRM"},
    {19, u"ハルヴェンTW"},
};

}  // namespace

QString editionName(int edition) {
  for (const Edition& e : kEditionNames) {
    if (e.code == edition) return QString::fromUtf16(e.name);
  }
  // A code without an entry, such as 1, gets the first entry's name, which is edition 0's.
  return QString::fromUtf16(kEditionNames[0].name);
}

bool siblingEdition() { return siblingEdition(g().ProKubu); }
bool statusFileEdition() { return statusFileEdition(g().ProKubu); }
bool downloadEdition() { return downloadEdition(g().ProKubu); }

}  // namespace vqm
