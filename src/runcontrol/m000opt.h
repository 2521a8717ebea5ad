#pragma once

#include <QString>

namespace vqm {

// Fits the main window to an operation: which buttons show, the operation's name, its
// settings panel and file grid, and its help text. 3 stands for the chosen その他 option, 5
// and 7 choose "最適化", -1 is the differential update.
void m000opt(int ind);

// The help text of an operation; for a code outside the table text stays as it was. The
// texts arrive with the window-logic work; until then text stays as it was.
void m000opttxt(int ind, QString& text);

// Shows and enables the tools of the grid popup for the page and the clipboard. Arrives with
// the window-logic work; until then every tool stays shown and enabled.
void m000aba();

}  // namespace vqm
