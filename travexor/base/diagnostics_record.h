#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovu {

/// As "2026-03-14T14:05:09 CET".
std::wstring LocalTimeText(std::time_t time);

/// The statistics of a solve, as ordered keys and values that print as one JSON-like line. A key may occur twice.
class DiagnosticsRecord {
 public:
  /// Without `force`, a key that is already there keeps its value.
  void AddInt(std::wstring_view key, int32_t value, bool force = true);
  void AddDouble(std::wstring_view key, double value, bool force = true);
  void AddString(std::wstring_view key, std::wstring_view value, bool force = true);

  void AddInt64(std::wstring_view key, int64_t value);
  void AddIntList(std::wstring_view key, std::span<const int32_t> values);
  /// As local time.
  void AddTime(std::wstring_view key, std::time_t time);
  void AddRecord(std::wstring_view key, const DiagnosticsRecord& record) { AddValue(key, record.ToString()); }
  /// The text as it is, without quotes.
  void AddValue(std::wstring_view key, std::wstring value) { entries_.emplace_back(key, std::move(value)); }
  void AddLine(std::wstring line) { lines_.push_back(std::move(line)); }
  void AddLines(std::span<const std::wstring> lines) { lines_.insert(lines_.end(), lines.begin(), lines.end()); }

  bool Contains(std::wstring_view key) const;
  std::wstring ToString() const;
  /// ToString, after adding the free lines, if any, as the entry "Diagnostics".
  std::wstring ToStringWithHeader();

 private:
  std::vector<std::pair<std::wstring, std::wstring>> entries_;
  std::vector<std::wstring> lines_;
};

}  // namespace kovu
