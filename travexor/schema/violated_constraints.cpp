/*
 * Unpacks a mask by walking a fixed ranking, not bit order: mask 1025, bits 0 and 10, gives {10,
 * 0}.
 */
#include "travexor/schema/violated_constraints.h"

namespace kovu {

std::vector<int32_t> DecodeViolatedConstraintMask(uint32_t mask) {
  constexpr int32_t kByImportance[] = {10, 0, 1, 2, 6, 5, 3, 4, 7, 13, 14, 8, 9, 15, 16, 11, 12};
  std::vector<int32_t> codes;
  for (const int32_t code : kByImportance) {
    if (mask >> code & 1) codes.push_back(code);
  }
  return codes;
}

}  // namespace kovu
