#pragma once

// What the installation's edition (ProKubu) decides, one function per group of editions.

#include <QString>

namespace vqm {

// Editions 3, 9, 15 and 18: the sibling maintenance program's password for the download
// lists, partner file, district data, automatic system settings, a modal progress window;
// they never write "mainte.schedule" nor delete MainteTime.log.
bool siblingEdition(int edition);

// Editions 15 and 18: the progress window Q001F, the status files MainteCnt*.txt, compaction
// of the user file.
bool statusFileEdition(int edition);

// Editions 1, 3, 4, 5, 9, 15 and 18: download maintenance on by default.
bool downloadEdition(int edition);

// The edition's display name, which also names its folder of the maker's common application
// data; edition 0's for an edition without a name of its own.
QString editionName(int edition);

// The same for the edition of this installation (g().ProKubu).
bool siblingEdition();
bool statusFileEdition();
bool downloadEdition();

}  // namespace vqm
