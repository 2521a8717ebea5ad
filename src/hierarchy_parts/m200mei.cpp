#include "hierarchy_parts/m200mei.h"

#include "hierarchy_parts/m200standin.h"

namespace vqm {

int M200MntMei(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&, qint32,
               int, int) {
  return m200StandIn(QStringLiteral("M200MntMei"));
}

int m200mntmeisub(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&,
                  qint32, const QString&, const QString&, const QString&, const QString&,
                  const QString&, int, int) {
  return m200StandIn(QStringLiteral("m200mntmeisub"));
}

int M200MntMeiSub_Sabun(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&,
                        qint32, const QString&, const QString&, const QString&, const QString&,
                        const QString&, const QDateTime&, const QDateTime&, const QDateTime&, int,
                        int) {
  return m200StandIn(QStringLiteral("M200MntMeiSub_Sabun"));
}

}  // namespace vqm
