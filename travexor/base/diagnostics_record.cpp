/*
 * Collects statistics as pairs of key and finished text. Each Add method formats its value at once
 * and appends it, so ToString only has to join the entries in the order in which they came.
 */
#include "travexor/base/diagnostics_record.h"

#include <algorithm>

#include "platform/framework/text.h"

namespace kovu {

void DiagnosticsRecord::AddInt(std::wstring_view key, int32_t value, bool force) {
  // Forcing appends and does not replace: 1 and then 2 under the key "n" print as "n": 1, "n": 2.
  if (force || !Contains(key)) AddInt64(key, value);
}

void DiagnosticsRecord::AddDouble(std::wstring_view key, double value, bool force) {
  // Six decimals in every case, so 0.5 is stored as 0.500000.
  if (force || !Contains(key)) AddValue(key, Format(L"{:.6f}", value));
}

void DiagnosticsRecord::AddString(std::wstring_view key, std::wstring_view value, bool force) {
  if (force || !Contains(key)) AddValue(key, Format(L"\"{}\"", value));
}

void DiagnosticsRecord::AddInt64(std::wstring_view key, int64_t value) { AddValue(key, std::to_wstring(value)); }

void DiagnosticsRecord::AddIntList(std::wstring_view key, std::span<const int32_t> values) {
  AddValue(key, Format(L"[{}]", fmt::join(values, L", ")));
}

std::wstring LocalTimeText(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[64];
  // strftime returns the number of characters written, which sets the length of the text; it is 0
  // when the result does not fit.
  return FromUtf8({text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S %Z", &local)});
}

void DiagnosticsRecord::AddTime(std::wstring_view key, std::time_t time) { AddString(key, LocalTimeText(time)); }

bool DiagnosticsRecord::Contains(std::wstring_view key) const {
  return std::ranges::any_of(entries_, [&](const auto& entry) { return entry.first == key; });
}

std::wstring DiagnosticsRecord::ToString() const {
  std::vector<std::wstring> members;
  for (const auto& [key, value] : entries_) members.push_back(Format(L"\"{}\": {}", key, value));
  return L'{' + Join(members, L", ") + L'}';
}

std::wstring DiagnosticsRecord::ToStringWithHeader() {
  // The lines go in as they are, without quotes of their own.
  if (!lines_.empty()) AddValue(L"Diagnostics", L'[' + Join(lines_, L", ") + L']');
  return ToString();
}

}  // namespace kovu
