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
// Before a revision saves any file: a new set whose installation a killed run left
// unfinished gives the installed files back (vqm::takeBackUnfinishedSet on setFolder's files),
// so that the escape backup and the run start from them.
void takeBackUnfinishedSet();

}  // namespace stdrev
}  // namespace vqm
