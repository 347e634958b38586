/*
 * Builds JSON text by appending tokens, with a stack of open brackets to decide on commas, line
 * breaks and what may come next. Scalars and opening brackets pass through Put, which checks the
 * place and starts an entry unless Name has already started it. Close checks its bracket against
 * the top of the stack.
 */
#include "platform/framework/json_writer.h"

#include <cmath>

#include "platform/com/error.h"
#include "platform/framework/number_text.h"

namespace kovu {
namespace {

void CheckPlace(bool in_place) {
  if (!in_place) throw HrException(E_UNEXPECTED, L"A JSON name, value or bracket was written out of place.");
}

std::wstring Quoted(std::wstring_view text) {
  // The two tables run in parallel: a newline is at index 4 of the first, and index 4 of the
  // second is the n of its escape.
  constexpr std::wstring_view kEscaped = L"\"\\\b\f\n\r\t";
  constexpr std::wstring_view kEscapes = L"\"\\bfnrt";
  constexpr std::wstring_view kHex = L"0123456789abcdef";
  std::wstring quoted = L"\"";
  for (const wchar_t c : text) {
    if (const size_t index = kEscaped.find(c); index != kEscaped.npos) {
      quoted += {L'\\', kEscapes[index]};
    } else if (c >= 0 && c < L' ') {
      quoted += {L'\\', L'u', L'0', L'0', kHex[c / 16], kHex[c % 16]};
    } else {
      quoted += c;
    }
  }
  return quoted += L'"';
}

std::wstring ScalarText(const Json& value) {
  if (value.IsString()) return Quoted(value.AsString());
  if (value.IsBool()) return value.AsBool() ? L"true" : L"false";
  // Written from the integer itself, since a double cannot hold every 64-bit value.
  if (value.IsInteger()) return std::to_wstring(value.AsInt64());
  return value.IsNumber() && std::isfinite(value.AsDouble()) ? FormatDouble(value.AsDouble()) : L"null";
}

}  // namespace

JsonWriter& JsonWriter::Name(std::wstring_view name) {
  CheckPlace(InObject() && !named_);
  StartEntry();
  text_ += Quoted(name);
  text_ += indent_ > 0 ? L": " : L":";
  named_ = true;
  return *this;
}

JsonWriter& JsonWriter::Write(const Json& value) {
  if (value.IsArray()) {
    StartArray();
    for (const Json& item : value.items()) Write(item);
    return EndArray();
  }
  if (value.IsObject()) {
    StartObject();
    for (const auto& [name, member] : value.members()) Write(name, member);
    return EndObject();
  }
  return Put(ScalarText(value));
}

JsonWriter& JsonWriter::WriteFixed(double value, int decimals) {
  return Put(std::isfinite(value) ? FormatFixed(value, decimals) : L"null");
}

JsonWriter& JsonWriter::Open(wchar_t opener, wchar_t closer) {
  // Put comes before the push, so that the check, comma and indentation belong to the enclosing
  // level.
  Put({&opener, 1});
  levels_.push_back({closer});
  return *this;
}

JsonWriter& JsonWriter::Close(wchar_t closer) {
  CheckPlace(!levels_.empty() && levels_.back().closer == closer && !named_);
  const bool empty = levels_.back().empty;
  // Popped before the line break, so the closing bracket lines up with the outer level. An empty
  // container stays on one line, as [].
  levels_.pop_back();
  if (!empty) BreakLine();
  text_ += closer;
  return *this;
}

JsonWriter& JsonWriter::Put(std::wstring_view token) {
  // At the top level only one value may be written, into empty text. Inside, a name must be
  // pending exactly when the level is an object.
  CheckPlace(levels_.empty() ? text_.empty() : named_ == InObject());
  // Name has already written the comma and line break for a named value, so only array items start
  // their entry here.
  if (!std::exchange(named_, false) && !levels_.empty()) StartEntry();
  text_ += token;
  return *this;
}

void JsonWriter::StartEntry() {
  if (!std::exchange(levels_.back().empty, false)) text_ += L',';
  BreakLine();
}

void JsonWriter::BreakLine() {
  // With an indent of 2 and two open levels, the new line begins with 4 spaces.
  if (indent_ > 0) text_.append(L"\n").append(levels_.size() * indent_, L' ');
}

}  // namespace kovu
