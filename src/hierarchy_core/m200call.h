#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace vqm {

// The working state of one hierarchy update call (M200Mnt), which it hands to the branch of
// the file's data kind. The branches address their tables only through the recordset-slot
// groups: position 0 the hierarchy table, 1 the detail table, 3 and up the side tables.
struct M200Call {
  // The call's arguments.
  QString updateFile;  // full path of the update data file
  QString otherFile;   // installed file of the other side (log subject)
  QString targetFile;  // installed file that receives the data
  QString linkFile;    // the link database (log subject of the learning and other files)
  int inttiku = 0;     // -1 district data, 0 added data
  int intmode = 0;     // the caller's file kind (101, 106, 108, 109, 121, 126, 201, ...)

  // Settled at the start from the arguments.
  int intUpdSlot = 22;     // database slot of the update file (22, 23; 24, 27 after retries)
  QString strSide;         // "標準" or "ﾕｰｻﾞｰ"
  QString strDataClass;    // "地区ﾃﾞｰﾀ" or "追加ﾃﾞｰﾀ"
  int intOtherSlot = 12;   // database slot of the other side
  int intTargetSlot = 11;  // database slot of the target
  QString targetFolder;    // folder of targetFile (after a password retry: of linkFile)
  QString updateFolder;    // folder of updateFile
  QString fileName;        // file name of updateFile: the subject of most records

  // Outcome: 0 good; an error number of the database routines or -1. Once non-zero it stays
  // so for the rest of the call; strErrMsg gathers the error texts.
  qint32 lngErr = 0;
  QString strErrMsg;

  int intla1 = 0;   // data kind: 0 none of ours, -1/-2 user base/rental price file, else kind
  int intuser = 0;  // -1 for an all-kinds "基本_" file

  // Recordset-slot groups (30+i, 40+i, 50+i, 60+i) and their table names.
  std::array<int, 10> rsTwin{};
  std::array<int, 10> rsSrc{};
  std::array<int, 10> rsOther{};
  std::array<int, 10> rsTarget{};
  std::array<QString, 10> tblTwin;
  std::array<QString, 10> tblSrc;
  std::array<QString, 10> tblOther;
  std::array<QString, 10> tblTarget;
  qint32 lngBookFrom = 0;
  qint32 lngBookTo = 0;
  int intSideMax = 0;  // last side-table position of the general path (0: none)

  // The special-row reset the completion step runs after the general path's detail pass:
  // 0 none, 1 T114 (and T154), 2 T154 only.
  int intDelHantei = 0;
};

}  // namespace vqm
