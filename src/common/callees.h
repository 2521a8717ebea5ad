#pragma once

// The routines of the subsystems that a maintenance run, the window's set-up and the main window
// call, as one table of functions. The run control binds every empty entry to the real routine when
// the run first reaches for the table; a test replaces entries beforehand, so that a run can end
// normally, fail or be cancelled at any of its steps, and a window shows what a test gives it. The
// table lives in the process state and starts empty with every fresh one.

#include "common/sibling.h"

#include <QString>

#include <functional>

namespace vqm {

class M001F;  // the information window of the information screens

struct RunCallees {
  // Checks of the settings and files (subsystem of the backup and checks).
  std::function<void(QString& targets, QString& backups, QString& compactions, int& err, int spare,
                     QString& msg)>
      M000Chk;
  std::function<void(const QString& list, int& err, int spare, QString& msg)> M000BakChk;
  std::function<void(const QString& list, int& err, int spare, QString& msg)> M000Bak;
  std::function<void(int ind, const QString& list)> M000Cmp;
  std::function<void(const QString& list)> M000Res;
  std::function<void(const QString& list)> m000del;
  // The update driver.
  std::function<void(int& mode, int& sub)> Mainte;
  std::function<bool(const QString& stdFile, qint32 dataVersion, qint32 tableVersion)> maintestdver;
  std::function<qint32(const QString& dataFile, QString& list)> maintelink;
  // Ends the program once the system self-update has handed over to its updater: the main
  // window is unloaded (placement, lock row, databases) and the process ends.
  std::function<void()> endProgram;
  // The hierarchy maintenance of one update file (hierarchy_core/m200mnt.h).
  std::function<int(const QString& updateFile, QString& otherFile, QString& targetFile,
                    QString& linkFile, int& intKindPos, int inttiku, int intmode)>
      M200Mnt;
  // The system settings.
  std::function<void(int& result, int spare, const QString& msg)> m000chksys;
  std::function<void()> M000TanClr;
  std::function<void(const QString& targets)> M000SysUpd;
  std::function<void(int ind)> M000Sys02;
  // The information screens: the table list of a data file in the information window.
  std::function<void(M001F& window, const QString& path, int mode, int& err, bool show,
                     QString& msg)>
      m001get;
  // The user price-file updates of the hierarchy maintenance (update folder, file name, its
  // database slot, target folder); empty: the routines themselves.
  std::function<int(const QString& folder, const QString& fileName, int updSlot,
                    const QString& targetFolder)>
      M200UpdKiso;
  std::function<int(const QString& folder, const QString& fileName, int updSlot,
                    const QString& targetFolder)>
      M200UpdSonryo;
  // The bytes available to this user on the volume of a path (common/files.h diskfree), for
  // tests of a full disk; empty: the volume's own figure.
  std::function<qint64(const QString& path)> diskfree;
  // The length in bytes of a file (-1 when it cannot be read), for tests of files too large
  // to make; empty: the file's own length.
  std::function<qint64(const QString& path)> fileLength;
  // The sibling estimating component (common/sibling.h); empty: the configured program.
  ComponentCall component;
};

}  // namespace vqm
