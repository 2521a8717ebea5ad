#pragma once

#include <QString>

namespace vqm {

// Applies one hierarchy update file (one data kind a call; an all-kinds file takes repeated
// calls steered by intKindPos, which a failing call sets back to 0). otherFile, targetFile and
// linkFile are the installed files the caller opened in slots 12/11, 13 and 15; inttiku -1 for
// district data, 0 for added data; intmode is the caller's file kind (101, 106, ...).
// Result 0 after success, -1 after a failure, which is logged and left in intMainteErr.
int M200Mnt(const QString& updateFile, QString& otherFile, QString& targetFile, QString& linkFile,
            int& intKindPos, int inttiku, int intmode);

}  // namespace vqm
