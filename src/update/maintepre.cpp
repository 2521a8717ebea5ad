// The steps before a standard revision touches the data: the user rental-price table's cleanup
// and the deletion of the district agency rows.

#include "common/standins.h"
#include "common/state.h"
#include "update/maintephases.h"

namespace vqm {

void maintePreRevision(MainteRun& /*run*/) {
  g().intMainteErr = notBuilt(QStringLiteral("maintePreRevision"));
}

}  // namespace vqm
