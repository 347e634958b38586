#pragma once

// What the progressor shows while a solve works through its inputs in chunks. Positions count from 1.

#include <cstdint>
#include <string>

#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {

inline std::wstring FormatComputingProgress(std::wstring_view output_class, int64_t position, int64_t total,
                                            std::wstring_view input_class) {
  return Message::ComputingProgress(output_class, position, total, input_class);
}

inline std::wstring FormatProcessingProgress(std::wstring_view class_name, int64_t position, int64_t total) {
  return Message::ProcessingProgress(class_name, position, total);
}

/// Some successive locations among all of their class.
struct ProgressRange {
  int64_t first;
  int64_t count;
  int64_t total;

  static ProgressRange Of(std::span<const LocationRecord> some, std::span<const LocationRecord> all) {
    return {some.data() - all.data() + 1, std::ssize(some), std::ssize(all)};
  }

  template <class FormatText>
  std::vector<std::wstring> Texts(FormatText format) const {
    std::vector<std::wstring> texts;
    for (int64_t position = first; position < first + count; ++position) texts.push_back(format(position));
    return texts;
  }
};

/// One text for each location of the range.
inline std::vector<std::wstring> ComputingTexts(std::wstring_view output_class, std::wstring_view input_class,
                                                ProgressRange range) {
  return range.Texts(
      [&](int64_t position) { return FormatComputingProgress(output_class, position, range.total, input_class); });
}

inline std::vector<std::wstring> ProcessingTexts(std::wstring_view class_name, ProgressRange range) {
  return range.Texts([&](int64_t position) { return FormatProcessingProgress(class_name, position, range.total); });
}

}  // namespace kovu
