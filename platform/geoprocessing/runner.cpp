#include "platform/geoprocessing/runner.h"

#include "platform/com/calls.h"
#include "platform/geoprocessing/nearest_words.h"

namespace kovu::gp {
namespace {

constexpr std::wstring_view kKeepDefault = L"#";

struct GivenValue {
  Parameter* parameter;
  std::wstring_view text;
  /// How the parameter read once it had taken the text.
  std::wstring accepted;
};

Parameter& ParameterToGive(Parameters& parameters, std::wstring_view name) {
  Parameter* found = parameters.Find(name);
  if (found && found->usage != kDerived) return *found;
  if (found) throw HrException(E_INVALIDARG, Format(L"\"{}\" is set by the tool and cannot be given.", name));

  std::vector<std::wstring> names;
  for (const Parameter& parameter : parameters) {
    if (parameter.usage != kDerived) names.emplace_back(parameter.name);
  }
  throw HrException(E_INVALIDARG, Format(L"The tool has no parameter \"{}\".{}", name, DidYouMean(name, names)));
}

/// Runs a step, and gives what it threw.
std::shared_ptr<HrException> FailureOf(const std::function<void()>& step) {
  try {
    SetErrorInfo(std::nullopt);
    step();
    return nullptr;
  } catch (const ToolError& error) {
    return std::make_shared<ToolError>(error);
  } catch (const HrException& error) {
    return std::make_shared<HrException>(error);
  } catch (...) {
    return std::make_shared<HrException>(HResultFromCurrentException());
  }
}

/// The steps of one run.
class ToolRun {
 public:
  ToolRun(Tool& tool, Parameters& parameters, Execution& run) : tool_(tool), parameters_(parameters), run_(run) {}

  void Take(const Argument& argument) {
    Parameter& parameter = ParameterToGive(parameters_, argument.name);
    if (std::ranges::count(given_, &parameter, &GivenValue::parameter) > 0) {
      throw HrException(E_INVALIDARG, Format(L"\"{}\" is given more than once.", parameter.name));
    }
    if (argument.text != kKeepDefault) given_.push_back({&parameter, argument.text});
  }

  bool Run() {
    std::shared_ptr<HrException> failure = FailureOf([&] { ReadGivenValues(); });
    if (!failure && !parameters_.HasError()) failure = Validate();
    ReportParameterMessages(Severity::kInformative);
    if (!failure && !HoldsError()) failure = Execute();
    if (failure) ReportFailure(*failure, run_.messages);
    return !failure && !HoldsError();
  }

 private:
  void ReadGivenValues() {
    for (GivenValue& given : given_) {
      given.parameter->message = given.parameter->Give(given.text, run_.environment);
      given.accepted = given.parameter->Text();
    }
  }

  /// Tools are written for values that arrive one after the other: a new input makes them reset what depends on it.
  /// So the user's values are put back once, and the second pass, in which nothing is new, applies them.
  std::shared_ptr<HrException> Validate() {
    const std::shared_ptr<HrException> failure = FailureOf([&] {
      ValidateOnce(true);
      PutBackGivenValues();
      for (Parameter& parameter : parameters_) parameter.validated = true;
      ValidateOnce(true);
      ValidateOnce(false);
    });
    // A tool may have stumbled over a value that the standard validation would have refused in plainer words.
    if (failure && !parameters_.HasError()) ValidateParameters(parameters_, run_.environment);
    MarkMissingValues();
    return failure;
  }

  void ValidateOnce(bool update_values) {
    for (Parameter& parameter : parameters_) parameter.ClearMessage();
    tool_.Validate(parameters_, update_values, run_.environment);
  }

  void PutBackGivenValues() {
    for (const GivenValue& given : given_) {
      if (given.parameter->Text() != given.accepted) given.parameter->Give(given.text, run_.environment);
    }
  }

  /// While a given value is wrong, the tool cannot propose those that follow from it, so they do not count as missing.
  void MarkMissingValues() {
    const bool given_is_wrong = std::ranges::any_of(
        given_, [](const GivenValue& given) { return given.parameter->HasError() && !given.parameter->IsEmpty(); });
    for (Parameter& parameter : parameters_) {
      if (!parameter.IsRequired() || !parameter.enabled || !parameter.IsEmpty()) continue;
      parameter.message = given_is_wrong ? GPMessage() : Error(msg::kValueRequired);
    }
  }

  void ReportParameterMessages(Severity least) {
    for (const Parameter& parameter : parameters_) {
      const GPMessage& message = parameter.message;
      if (message == GPMessage() || message.severity < least) continue;
      run_.messages.Add(message.severity, message.code, Format(L"{}: {}", parameter.name, message.text));
    }
  }

  std::shared_ptr<HrException> Execute() {
    std::shared_ptr<HrException> failure = FailureOf([&] {
      ThrowIfCancelled(&run_.track_cancel);
      run_.environment.BeginChanges();
      tool_.Execute(parameters_, run_);
    });
    // A tool may mark a parameter as wrong while it executes.
    ReportParameterMessages(Severity::kError);
    if (!failure && !HoldsError()) failure = FailureOf([&] { run_.environment.SaveMap(); });
    if (failure || HoldsError()) run_.environment.DiscardChanges();
    return failure;
  }

  bool HoldsError() const {
    const std::vector<GPMessage> all = run_.messages.All();
    return std::ranges::any_of(all | std::views::drop(earlier_messages_), IsError);
  }

  Tool& tool_;
  Parameters& parameters_;
  Execution& run_;
  const size_t earlier_messages_ = run_.messages.size();
  std::vector<GivenValue> given_;
};

}  // namespace

RunResult RunTool(Tool& tool, const std::vector<Argument>& arguments, Execution& run) {
  RunResult result{.parameters = tool.ParameterInfo()};
  ToolRun steps(tool, result.parameters, run);
  for (const Argument& argument : arguments) steps.Take(argument);
  result.succeeded = steps.Run();
  return result;
}

}  // namespace kovu::gp
