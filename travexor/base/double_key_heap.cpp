/*
 * Compares two points for qsort, reading each argument as the address of three consecutive
 * doubles; a z difference below about 2.3e-13 counts as none.
 */
#include "travexor/base/double_key_heap.h"

#include <cmath>

namespace kovu {

int ComparePointsXYZ(const void* a, const void* b) {
  const auto* p = static_cast<const double*>(a);
  const auto* q = static_cast<const double*>(b);
  for (int axis = 0; axis < 2; ++axis) {
    if (p[axis] < q[axis]) return -1;
    if (p[axis] > q[axis]) return 1;
  }
  const double dz = p[2] - q[2];
  if (std::abs(dz) < 0x1p-42) return 0;
  return dz < 0 ? -1 : 1;
}

}  // namespace kovu
