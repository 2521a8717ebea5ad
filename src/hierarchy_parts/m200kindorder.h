#pragma once

#include <array>

namespace vqm {

// The recordset slots of one table group of a hierarchy update call: position 0 the hierarchy
// table, 1 the detail table, 3 and up the side tables.
using M200Slots = std::array<int, 10>;

// The kinds of an all-kinds file in the order they are applied; the position counter of the
// caller holds how many of them are done.
inline constexpr std::array<int, 12> kM200AllKinds{1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 31, 32};

}  // namespace vqm
