// The groups of editions, each decided in one place.

#include "common/edition.h"

#include <gtest/gtest.h>

#include <set>

using namespace vqm;

namespace {

// Each edition from 0 to 19 is checked against all three groups, so an edition added to a group in
// one place but not in these sets (or the reverse) fails, and the failure shows that edition's
// number.
TEST(Editions, EachGroupHasItsEditions) {
  const std::set<int> sibling = {3, 9, 15, 18};
  const std::set<int> statusFiles = {15, 18};
  const std::set<int> download = {1, 3, 4, 5, 9, 15, 18};
  for (int edition = 0; edition <= 19; ++edition) {
    EXPECT_EQ(siblingEdition(edition), sibling.count(edition) == 1) << edition;
    EXPECT_EQ(statusFileEdition(edition), statusFiles.count(edition) == 1) << edition;
    EXPECT_EQ(downloadEdition(edition), download.count(edition) == 1) << edition;
  }
}

}  // namespace
