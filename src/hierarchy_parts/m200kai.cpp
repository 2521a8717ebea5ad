#include "hierarchy_parts/m200kai.h"

#include "hierarchy_parts/m200standin.h"

namespace vqm {

int M200KaiNamTree(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&,
                   qint32, qint32, int, int) {
  return m200StandIn(QStringLiteral("M200KaiNamTree"));
}

int m200kainam(int, int, qint32, qint32, const QString&, qint32, int, int) {
  return m200StandIn(QStringLiteral("m200kainam"));
}

int M200KaiDel(int, qint32, qint32) { return m200StandIn(QStringLiteral("M200KaiDel")); }

int M200MntKai(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&, qint32,
               qint32, qint32, qint32, int, int, int) {
  return m200StandIn(QStringLiteral("M200MntKai"));
}

int M200MntKaiTokushu(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&,
                      qint32, qint32, qint32, qint32, int, int, int) {
  return m200StandIn(QStringLiteral("M200MntKaiTokushu"));
}

int m200mntkaisub(int, const M200Slots&, const M200Slots&, const M200Slots&, const M200Slots&,
                  qint32, qint32, qint32, const QDateTime&, const QDateTime&, qint32&, qint32,
                  qint32, int) {
  return m200StandIn(QStringLiteral("m200mntkaisub"));
}

}  // namespace vqm
