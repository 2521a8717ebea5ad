#pragma once

namespace vqm {

// Runs one maintenance of the data files in the operation's grid. mode: 0 差分更新,
// 1 標準改訂, 2 単価改訂, 6 地区ﾃﾞｰﾀ更新. sub: 0 the run of modes 0, 2 and 6; for mode 1 the CD
// number + 1; -1 the code conversion; -2 the check of the user data (sets sub to -10 when
// the user data must be deleted); -3 their deletion. A failure is left in intMainteErr, a
// cancel in intCancel. The update driver's own work builds it; until then a stand-in
// (startup/standins.h).
void Mainte(int& mode, int& sub);

}  // namespace vqm
