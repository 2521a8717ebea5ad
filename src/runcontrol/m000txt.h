#pragma once

#include <QString>

namespace vqm {

// Shows what a row of the current operation's file grid holds in the information window
// M001F (mode 0), or lets the user pick tables of a data file (mode 1; picked receives their
// names). column and row -1 stand for the grid's active cell and are written back. The
// information viewer's own work builds it; until then a stand-in (common/standins.h) that
// says so.
void m000txt(int mode, QString& picked, qint32& column, qint32& row);

}  // namespace vqm
