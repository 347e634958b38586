#pragma once

#include <span>
#include <string>

#include "platform/com/error.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/text.h"

// The catalogue of tool messages. Users look a message up by its number, so a number never changes its meaning.
namespace kovu::gp {

/// The numbers by name, such as `msg::kDataMissing`. A new message is a line in one of the files of catalogue/.
namespace msg {
enum Number : int32_t {
#define TOOL_MESSAGE(number, name, text) k##name = (number),
#include "platform/geoprocessing/catalogue/all.inc"
#undef TOOL_MESSAGE
};
}  // namespace msg

struct CatalogueEntry {
  int32_t number;
  std::wstring_view text;
};
std::span<const CatalogueEntry> MessageCatalogue();

/// Fills the placeholders %1 to %9. One that has no argument is left out.
std::wstring FillPlaceholders(std::wstring_view pattern, std::span<const std::wstring> arguments);
/// The text of a message. A number that the catalogue lacks still gives a sentence, with the arguments.
std::wstring MessageText(int32_t number, std::span<const std::wstring> arguments = {});

/// `messages.Add(gp::Warning(gp::msg::kBuildErrors, path))`. The arguments are texts or numbers.
template <class... Arguments>
GPMessage MakeMessage(Severity severity, int32_t number, const Arguments&... arguments) {
  return {severity, number, MessageText(number, std::vector<std::wstring>{MessageArgument(arguments).text...})};
}
template <class... Arguments>
GPMessage Error(int32_t number, const Arguments&... arguments) {
  return MakeMessage(Severity::kError, number, arguments...);
}
template <class... Arguments>
GPMessage Warning(int32_t number, const Arguments&... arguments) {
  return MakeMessage(Severity::kWarning, number, arguments...);
}
template <class... Arguments>
GPMessage Info(int32_t number, const Arguments&... arguments) {
  return MakeMessage(Severity::kInformative, number, arguments...);
}

inline bool IsError(const GPMessage& message) { return message.severity >= Severity::kError; }

/// That an output exists already. Given leave to overwrite, a warning that says that the run replaces it; without, an
/// error that says how to have it replaced. The message's last placeholder takes what becomes of the output.
///
///     parameter.message = gp::ExistingOutput(gp::msg::kDatasetExists, environment.overwrite_outputs, path);
template <class... Arguments>
GPMessage ExistingOutput(int32_t number, bool overwrite, const Arguments&... arguments) {
  const std::wstring_view fate = overwrite
                                     ? L"The run replaces it."
                                     : L"It is replaced only if outputs may be overwritten, as --overwrite allows.";
  return MakeMessage(overwrite ? Severity::kWarning : Severity::kError, number, arguments..., fate);
}

/// Ends a tool with a message of the catalogue, which the runner adds to the messages of the run.
///
///     throw gp::ToolError(gp::msg::kOutputExists, name);
class ToolError : public HrException {
 public:
  explicit ToolError(GPMessage message, HRESULT code = E_FAIL);
  template <class... Arguments>
  explicit ToolError(int32_t number, const Arguments&... arguments) : ToolError(Error(number, arguments...)) {}
  ToolError(const ToolError& other);
  ~ToolError() override;

  const GPMessage& GetMessage() const { return message_; }

 private:
  GPMessage message_;
};

/// Adds a failure to the messages, unless they hold its text already. One without a description is only added when
/// they hold no error yet. E_ABORT becomes an abort message.
void ReportFailure(const HrException& failure, Messages& messages);

}  // namespace kovu::gp
