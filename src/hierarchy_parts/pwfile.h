#pragma once

// The labour-rate text files of the sibling labour-rate programs ("PW関連ファイル"): the
// sibling estimating component writes them from four tables into the edition's folder
// Vq標準; every file whose name holds a table's name belongs to that table.

#include <QString>

namespace vqm {

// The error code PWFileMake leaves when the component failed.
inline constexpr qint32 kPwFileFailed = -36;

// The folder of the text files: strPDPath + strOEMName + "/Vq標準/".
QString pwFileFolder();

// Deletes every file of the folder whose lower-case name contains table (given in lower
// case); nothing when the folder is missing. A file that cannot be deleted stays.
void PWFileDel(const QString& table);

// Has the component write the text files of table ("t116", "t156", "t154" or "t124", in any
// case) when the folder exists and holds none of them. err becomes 0 once the files are to be
// made; when the component does not answer True, kPwFileFailed, with show set to 0 and msg
// replaced by the failure's text. Another table makes nothing.
void PWFileMake(const QString& table, qint32& err, int& show, QString& msg);

}  // namespace vqm
