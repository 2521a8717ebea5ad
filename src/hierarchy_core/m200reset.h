#pragma once

namespace vqm {

struct M200Call;

// After the general path applied new details of T114, T128 or T154 from a file that is not
// district data (call.intDelHantei 1 or 2): removes the special-product settings of T114's
// "E" rows (1 only) and the labour-rate dates of T154's "C" rows of book 0 in the target.
void m200ResetSpecialRows(M200Call& call);

}  // namespace vqm
