/*
 * Tells apart the four kinds of stop by fixed numbers.
 */
#pragma once

#include <cstdint>

namespace VRP {

enum class Stop_kind : int32_t { kDepot = 0, kOrder = 1, kBreak = 2, kRenewal = 3 };

}  // namespace VRP
