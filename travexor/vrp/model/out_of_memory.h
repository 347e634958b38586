#pragma once

#include <new>

#include "travexor/vrp/model/status.h"

namespace VRP {

/// Runs `work` and answers `failure` when memory runs out: nothing is thrown across the engine's interfaces.
template <typename Work, typename Result = Status>
auto catch_out_of_memory(Work&& work, Result failure = Status::kOutOfMemory) -> decltype(work()) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return failure;
  }
}

}  // namespace VRP
