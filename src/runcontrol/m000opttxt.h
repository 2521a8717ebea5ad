#pragma once

// The help texts of the operations, as the product ships them.

#include <vector>

namespace vqm {

struct HelpText {
  int ind;
  std::vector<const char16_t*> lines;  // "{P}" stands for the product's name
};

const std::vector<HelpText>& helpTexts();

}  // namespace vqm
