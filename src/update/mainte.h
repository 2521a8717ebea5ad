#pragma once

namespace vqm {

// Runs one maintenance of the data files in the operation's grid. mode: 0 差分更新,
// 1 標準改訂, 2 単価改訂, 6 地区ﾃﾞｰﾀ更新. sub: 0 or more a normal run (for mode 1 the CD number
// + 1); -1 the code conversion; -2 the check of the user data (sets sub to -10 when the user
// data must be deleted); -3 their deletion. A failure is left in intMainteErr, a cancel in
// intCancel. Every step writes its record into the maintenance log (recordset slot 19); the
// frame is MainteRun (update/mainterun.h).
void Mainte(int& mode, int& sub);

}  // namespace vqm
