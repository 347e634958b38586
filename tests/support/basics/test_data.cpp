/*
 * Turns the build's TRAVEXOR_TEST_DATA macro into a path.
 */
#include "tests/support/basics/test_data.h"

namespace kovu::test {

std::filesystem::path TestData() { return TRAVEXOR_TEST_DATA; }

}  // namespace kovu::test
