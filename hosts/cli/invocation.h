#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/geoprocessing/runner.h"

namespace kovu::cli {

enum class ExitStatus { kSuccess = 0, kFailed = 1, kWrongCall = 2 };

/// The command line cannot be carried out as it was written.
class WrongCall : public HrException {
 public:
  explicit WrongCall(std::wstring_view reason) : HrException(E_INVALIDARG, reason) {}
};

/// What the user asked for.
struct Invocation {
  std::filesystem::path project = ".";
  bool overwrite = false;
  bool wants_version = false;
  std::vector<gp::Argument> settings;
  /// A tool, or one of the program's own commands; empty when there is none.
  std::wstring command;
  /// What follows the command. One that is given by its position has no name.
  std::vector<gp::Argument> arguments;
};

/// The options may stand anywhere. "--help" reads as the command "help". Throws WrongCall.
Invocation ParseCommandLine(int argc, const char* const* argv);

/// With the project, the settings and leave to overwrite. Throws WrongCall.
gp::Environment MakeEnvironment(const Invocation& invocation);

}  // namespace kovu::cli
