#pragma once

#include <string>
#include <vector>

#include "travexor/vrp/model/problem.h"

namespace VRP::General {

/// Why the local-orders mode, and with it the neighbour filters, cannot be used on the problem; empty when it can.
std::vector<std::wstring> local_orders_incompatibilities(const Problem& problem);

}  // namespace VRP::General
