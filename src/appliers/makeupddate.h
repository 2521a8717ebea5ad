#pragma once

namespace vqm {

// Applies an incoming table of code 10 or 20 row by row under an update-date guard: a missing
// row is added, an existing one overwritten only when the incoming update date D010 is later.
// Nothing is deleted.
void makeupddate(int mode, int ind);

}  // namespace vqm
