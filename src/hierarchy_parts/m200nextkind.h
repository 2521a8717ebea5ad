#pragma once

#include <QString>
#include <QtGlobal>

namespace vqm {

// The next kind of an all-kinds "基本_" + side file whose table "data" is open in dataSlot:
// advances the position counter (1 to 12, see kM200AllKinds), sets intuser to -1 and kind,
// records the kind under the label, and checks the file's data version against the marker
// row of table dataTable of the installed file in targetSlot (subject targetFile), without a
// box. Without that row in the update file, or with the counter outside 0 to 11, the counter
// goes back to 0 and the result is 0. Every failure it records is also left in err (the first
// one), so that the caller stops the file; a version or marker that does not fit also marks
// the file to be skipped (intSkipFile). Result: the kind, or 0.
int M200MntNextKind(int dataSlot, const QString& side, int& counter, int& intuser,
                    const QString& fileName, const QString& label, int& kind,
                    const QString& dataTable, int targetSlot, const QString& targetFile,
                    qint32& err);

}  // namespace vqm
