#pragma once

#include <QString>
#include <QtGlobal>

namespace vqm {

// Replaces one item's rows of a standard-side sub-table by the incoming rows (re-coded to the
// item's code on the target side), removes the item's user labour-rate rows when the incoming
// item asks for it, and gives the sub-table the incoming update number. A failed step sets
// intMainteErr.
void makeuserdel(int mode, qint32 itemNumber, const QString& itemCode, const QString& targetCode,
                 int namesOnly, int removal, const QString& incomingDescription);

}  // namespace vqm
