#pragma once

#include <QString>

namespace vqm {

// Opens the update database at path into database slot `slot` (below 256), exclusive and
// read-only when flag is set, with the password of the letter at position kind (from 1) of
// "ABCDEF   SN" (a blank letter: none). On a failure err takes the error number and msg gets
// a carriage return, the number, ":" and the error text; show beeps and shows msg in an
// error box titled "確認[VQM]". On success err and msg stay as they were.
void sabnopendb(const QString& path, int slot, int kind, bool flag, int& err, bool show,
                QString& msg);

}  // namespace vqm
