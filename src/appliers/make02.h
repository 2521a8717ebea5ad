#pragma once

namespace vqm {

// Applies an incoming table of code 21, 22, 28, 80 or 81, whose rows carry a validity period
// (D000 to D001), by blocks: for each L000 and start date D000 of the incoming table the
// validity check runs, the installed rows of that L000 and start date are deleted and the
// incoming ones added in their place.
void make02(int mode, int ind);

}  // namespace vqm
