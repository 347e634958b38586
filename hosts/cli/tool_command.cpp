#include "hosts/cli/tool_command.h"

#include "hosts/cli/console.h"
#include "platform/com/class_registry.h"
#include "platform/framework/settings.h"

namespace kovu::cli {
namespace {

bool IsNamed(const std::vector<gp::Argument>& arguments, const gp::Parameters& parameters,
             const gp::Parameter& parameter) {
  return std::ranges::any_of(arguments,
                             [&](const gp::Argument& given) { return parameters.Find(given.name) == &parameter; });
}

/// Names the required parameters that the call gave by name, which took the places of values by position.
std::wstring TooManyValues(const std::vector<gp::Argument>& arguments, const gp::Parameters& parameters) {
  std::vector<std::wstring> named;
  for (const gp::Parameter& parameter : parameters) {
    if (parameter.IsRequired() && IsNamed(arguments, parameters, parameter)) named.emplace_back(parameter.name);
  }
  if (named.empty()) return L"There are more values than required parameters. Give the others as name=value.";
  return Format(
      L"There are more values than required parameters besides those given by name ({}). Give the others as "
      L"name=value.",
      Join(named, L", "));
}

/// The values without a name go, in order, to the required parameters that are not named.
std::vector<gp::Argument> NameAll(std::vector<gp::Argument> arguments, const gp::Parameters& parameters) {
  const std::vector<gp::Argument> given = arguments;
  for (gp::Argument& argument : arguments) {
    if (!argument.name.empty()) continue;
    const auto next = std::ranges::find_if(parameters, [&](const gp::Parameter& parameter) {
      return parameter.IsRequired() && !IsNamed(arguments, parameters, parameter);
    });
    if (next == parameters.end()) throw WrongCall(TooManyValues(given, parameters));
    argument.name = next->name;
  }
  return arguments;
}

/// Whether the tool has set the output itself, or has changed what was given for it, as Directions gives a file the
/// extension of its report.
bool IsSetByTool(const std::vector<gp::Argument>& arguments, const gp::Parameters& parameters,
                 const gp::Parameter& parameter) {
  if (parameter.usage == gp::kDerived) return true;
  if (!parameter.IsOutput()) return false;
  return std::ranges::none_of(arguments, [&](const gp::Argument& given) {
    return parameters.Find(given.name) == &parameter && given.text == parameter.Text();
  });
}

gp::RunResult Run(gp::Tool& tool, const std::vector<gp::Argument>& arguments, const Invocation& invocation) {
  const Console console;
  for (const std::wstring& problem : SettingsFileProblems()) console.GetMessages().AddWarning(problem);
  gp::Environment environment = MakeEnvironment(invocation);
  gp::Execution run{environment, console.GetMessages(), console.GetTrackCancel()};
  try {
    gp::RunResult result = gp::RunTool(tool, arguments, run);
    // Values of the settings file that their readers could not use, told once the tool has read them, as the server
    // tells them in its log.
    for (const std::wstring& setting : TakeUnusableSettings()) console.GetMessages().AddWarning(setting);
    return result;
  } catch (const HrException& refusal) {
    throw WrongCall(
        Format(L"{} \"travexor help {}\" lists the parameters.", refusal.GetErrorDescription(), invocation.command));
  }
}

}  // namespace

ExitStatus RunToolCommand(const gp::GPName& tool, const Invocation& invocation) {
  const Ref<gp::Tool> function = Create<gp::Tool>(tool.class_id);
  const std::vector<gp::Argument> arguments = NameAll(invocation.arguments, function->ParameterInfo());
  const gp::RunResult result = Run(*function, arguments, invocation);
  if (!result.succeeded) return ExitStatus::kFailed;
  for (const gp::Parameter& parameter : result.parameters) {
    if (IsSetByTool(arguments, result.parameters, parameter) && !parameter.IsEmpty()) {
      PrintResult(Format(L"{}={}", parameter.name, Printable(parameter.Text(), false)));
    }
  }
  return ExitStatus::kSuccess;
}

}  // namespace kovu::cli
