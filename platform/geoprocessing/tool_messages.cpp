/*
 * Turns message numbers and thrown failures into the messages a user reads. A number is looked up
 * in a table built from the catalogue, and its pattern is filled with the arguments. ReportFailure
 * runs when a tool has thrown: it converts the failure and adds it unless the same cause is
 * already held.
 */
#include "platform/geoprocessing/tool_messages.h"

#include <algorithm>

namespace kovu::gp {
namespace {

// The same list expands into the enum in the header, so a number and its text come from one line.
constexpr CatalogueEntry kCatalogue[] = {
#define TOOL_MESSAGE(number, name, text) {number, text},
#include "platform/geoprocessing/catalogue/all.inc"
#undef TOOL_MESSAGE
};

constexpr std::wstring_view kCancelled = L"Cancelled function";

GPMessage MessageOf(const HrException& failure) {
  // Tested before E_ABORT, so a ToolError keeps its own severity whatever its code.
  if (const auto* error = dynamic_cast<const ToolError*>(&failure)) return error->GetMessage();
  if (failure.Code() == E_ABORT) return {Severity::kAbort, E_ABORT, std::wstring(kCancelled)};
  return {Severity::kError, failure.Code(), failure.GetErrorDescription()};
}

}  // namespace

ToolError::ToolError(GPMessage message, HRESULT code) : HrException(code, message.text), message_(std::move(message)) {}

ToolError::ToolError(const ToolError& other) = default;

ToolError::~ToolError() = default;

std::span<const CatalogueEntry> MessageCatalogue() { return kCatalogue; }

// Works in one pass, so a "%1" inside an argument stays as it is. With the arguments "a" and "b",
// "%1 has %2 of %3" gives "a has b of", the trailing blank being trimmed. "%10" is %1 followed by
// a zero.
std::wstring FillPlaceholders(std::wstring_view pattern, std::span<const std::wstring> arguments) {
  std::wstring text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
    if (pattern[i] != L'%' || next < L'1' || next > L'9') {
      text += pattern[i];
      continue;
    }
    if (const size_t index = next - L'1'; index < arguments.size()) text += arguments[index];
    ++i;
  }
  return std::wstring(Trim(text));
}

std::wstring MessageText(int32_t number, std::span<const std::wstring> arguments) {
  const auto entry = std::ranges::find(kCatalogue, number, &CatalogueEntry::number);
  if (entry != std::end(kCatalogue)) return FillPlaceholders(entry->text, arguments);
  return Format(L"The tool reports message {}, for which there is no text{}{}.", number,
                arguments.empty() ? L"" : L", about ", Join(arguments, L", "));
}

void ReportFailure(const HrException& failure, Messages& messages) {
  GPMessage message = MessageOf(failure);
  if (message.text.empty()) {
    // An error already held says more than a bare code would.
    if (messages.MaxSeverity() >= Severity::kError) return;
    message = Error(msg::kUnexpectedFailure, Format(L"0x{:08X}", static_cast<uint32_t>(failure.Code())));
  }
  // The message of a value that could not be opened ends with the cause, which the failure then repeats. Any other
  // message that ends so may be about something else.
  const auto says_it = [&](const GPMessage& held) {
    const bool opens_with_it = held.code == msg::kCannotOpen && held.text.ends_with(L" " + message.text);
    return IsError(held) && (held.text == message.text || opens_with_it);
  };
  if (std::ranges::none_of(messages.All(), says_it)) messages.Add(std::move(message));
}

}  // namespace kovu::gp
