#pragma once

#include <string>

#include "platform/geoprocessing/factories.h"

namespace kovu::cli {

/// The tools by toolset, a line each.
std::wstring DescribeTools();

/// How to call a tool, and its parameters: name, type, default and keywords.
std::wstring DescribeTool(const gp::GPName& tool);

}  // namespace kovu::cli
