#pragma once

#include <string>
#include <vector>

#include "platform/geoprocessing/tool.h"

namespace kovu::gp {

/// A value as the user gave it. The text "#" leaves the parameter as the tool has it.
struct Argument {
  std::wstring name;
  std::wstring text;
};

struct RunResult {
  bool succeeded = false;
  /// As the run left them: with the derived outputs, and with the messages of the last validation.
  Parameters parameters;
};

/// Validates a tool with the given values and, if no parameter has an error, executes it and saves the map. A value
/// that the user gave wins over one that the tool proposes. A run that holds an error message has failed.
///
/// All that there is to say goes into the messages, that of a parameter after its name; only a name that no parameter
/// has, or a value for a derived output, throws (E_INVALIDARG).
RunResult RunTool(Tool& tool, const std::vector<Argument>& arguments, Execution& run);

}  // namespace kovu::gp
