#include "syssettings/m000sys.h"

#include "common/logs.h"
#include "common/panel.h"
#include "common/standins.h"
#include "common/state.h"

namespace vqm {

void M000Sys02(int ind) {
  PanelModel& f = g().panel;
  const int rows = f.SS(ind).MaxRows();
  if (rows == 1) {
    // Only the grid's empty entry row: the revision brought no file.
    traceput(QStringLiteral(",[M000Sys02]　ｼｽﾃﾑ設定しない(") + QString::number(rows - 1) +
             QLatin1Char(')'));
    return;
  }
  const int update = f.Check7(2).value();
  if (update == 0) {
    traceput(QStringLiteral(",[M000Sys02]　ｼｽﾃﾑ設定しない (設定=") + QString::number(update) +
             QLatin1Char(')'));
    return;
  }
  // Applying the settings needs the settings window, which is not built yet.
  g().intMainteErr = notBuilt(QStringLiteral("M000Sys02"));
}

}  // namespace vqm
