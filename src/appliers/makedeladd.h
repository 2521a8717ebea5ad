#pragma once

namespace vqm {

// Applies an incoming table of code 16, 26, 46, 56, 66, 76 or 86 by whole groups: for every
// L000 the incoming table carries, the installed rows of that L000 are deleted and the
// incoming rows added in their place. Groups the update does not carry stay.
void makedeladd(int mode, int ind);

}  // namespace vqm
