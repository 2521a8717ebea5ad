#pragma once

#include <QString>

namespace vqm {

// Fits the main window to an operation: which buttons show, the operation's name, its
// settings panel and file grid, and its help text. 3 stands for the chosen その他 option, 5
// and 7 choose "最適化", -1 is the differential update.
void m000opt(int ind);

// The help text of an operation, lines joined by CR LF; for a code outside the table text
// stays as it was, after a warning.
void m000opttxt(int ind, QString& text);

// Shows and enables the tools of the grid popup for the page and the clipboard: the edit
// tools on the details page only, paste only with text on the clipboard, "行削除" on the
// details and log pages.
void m000aba();

}  // namespace vqm
