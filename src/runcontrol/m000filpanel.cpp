#include "runcontrol/m000filpanel.h"

#include "runcontrol/m000f.h"

namespace vqm {

void m000filpanel(M000FilWork& /*work*/) {
  M000F& f = loadM000F();
  switch (f.Lab0) {
    case 3:
    case 5:
    case 7:
      f.Option(30).setChecked(true);
      break;
    case 4:
      f.Label(2).setVisible(true);
      f.ImNumber(0).setVisible(true);
      break;
    default:
      break;
  }
}

}  // namespace vqm
