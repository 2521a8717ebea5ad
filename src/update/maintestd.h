#pragma once

// What the standard revision's version check and apply phase (update/maintephases.h) share.

#include <QString>

namespace vqm {

struct MainteRun;

namespace stdrev {

// The text of a cell of the revision's grid SS(1), trimmed.
QString cell(int col, int row);
// Where the new standard set goes: the copy-to folder when "ｺﾋﾟｰする" is ticked, else the
// work folder; ends in "/".
QString setFolder(const MainteRun& run);
// The copy option "ｺﾋﾟｰする" is ticked.
bool copying();
// The maintenance work folder (UpDate.Txt), ending in "/".
QString menteFolder();

}  // namespace stdrev
}  // namespace vqm
