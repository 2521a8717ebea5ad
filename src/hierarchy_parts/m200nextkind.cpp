#include "hierarchy_parts/m200nextkind.h"

#include "hierarchy_parts/m200log.h"

#include "common/standins.h"
#include "common/state.h"

namespace vqm {

int M200MntNextKind(int dataSlot, const QString& side, int& counter, int& /*intuser*/,
                    const QString& fileName, const QString& label, int& /*kind*/,
                    const QString& /*dataTable*/, int /*targetSlot*/, const QString& /*targetFile*/,
                    qint32& err) {
  counter = 0;
  db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(dataSlot)];
  rs.seek(QStringLiteral("="), {QStringLiteral("基本_") + side});
  if (rs.noMatch()) return 0;
  // An all-kinds file cannot be walked yet: it must stop, never pass as another kind.
  const int failed = notBuilt(QStringLiteral("M200MntNextKind"));
  if (err == 0) err = failed;
  M200Log(failed, fileName, QString(), QString(), label,
          QStringLiteral("M200MntNextKind: not built yet"));
  return 0;
}

}  // namespace vqm
