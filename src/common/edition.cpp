#include "common/edition.h"

#include "common/state.h"

namespace vqm {

bool siblingEdition(int edition) {
  return edition == 3 || edition == 9 || edition == 15 || edition == 18;
}

bool statusFileEdition(int edition) { return edition == 15 || edition == 18; }

bool downloadEdition(int edition) {
  return edition == 1 || edition == 4 || edition == 5 || siblingEdition(edition);
}

bool siblingEdition() { return siblingEdition(g().ProKubu); }
bool statusFileEdition() { return statusFileEdition(g().ProKubu); }
bool downloadEdition() { return downloadEdition(g().ProKubu); }

}  // namespace vqm
