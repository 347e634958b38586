#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/object.h"

namespace kovu::carto {

/// One finding about something that is about to be shared.
struct AnalyzerMessage {
  int32_t code = 0;
  int32_t level = 0;
  int32_t kind = 0;
  std::wstring text;
  /// Of the analysed item; may be empty.
  std::wstring name;
  /// The objects that it is about.
  std::vector<Ref<IUnknown>> subjects;
};

/// Where analyzers leave their findings.
struct AnalyzerMessages final : Object {
  std::vector<AnalyzerMessage> items;
};

}  // namespace kovu::carto
