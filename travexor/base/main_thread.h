#pragma once

#include <utility>

#include "platform/com/calls.h"

namespace kovu {

/// Runs a step that touches the map or its layers, and returns its outcome. The hosts have no user-interface thread:
/// a map belongs to the thread that runs the tool, so that thread is the main one.
template <class Step>
HRESULT RunOnMainThread(Step step) {
  return Guard(std::move(step));
}

}  // namespace kovu
