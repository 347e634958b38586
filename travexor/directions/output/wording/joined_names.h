#pragma once

#include "travexor/directions/core/model/name_record.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// "A / B". Unlike the core's sentences, outputs also show a name that has nothing but a display text, as a custom
/// directions component may write it.
inline std::wstring JoinDisplayTexts(const name_list& names) {
  std::wstring joined;
  for (const name_record& name : names) {
    if (!joined.empty() && !name.display.empty()) joined += L" / ";
    joined += name.display;
  }
  return joined;
}

}  // namespace kovu::DirectionsX
