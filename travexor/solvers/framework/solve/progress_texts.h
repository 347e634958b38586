#pragma once

// What the progressor shows while a solve works through its inputs in chunks. Positions count from 1.

#include <cstdint>
#include <string>

#include "travexor/solvers/framework/messages.h"

namespace kovu {

inline std::wstring FormatComputingProgress(std::wstring_view output_class, int64_t position, int64_t total,
                                            std::wstring_view input_class) {
  return Message::ComputingProgress(output_class, position, total, input_class);
}

inline std::wstring FormatProcessingProgress(std::wstring_view class_name, int64_t position, int64_t total) {
  return Message::ProcessingProgress(class_name, position, total);
}

}  // namespace kovu
