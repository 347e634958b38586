#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/ole_date.h"
#include "platform/framework/json.h"

namespace kovu {

/// Writes JSON text piece by piece, for documents that are too large to build as a value first.
///
///     writer.StartObject().Write(L"id", 7).StartArray(L"names").Write(L"A").EndArray().EndObject();
///
/// Inside an object every value has a name, and elsewhere none; a call out of place throws E_UNEXPECTED.
class JsonWriter final : public Object {
 public:
  /// Compact when `indent` is 0.
  explicit JsonWriter(int indent = 0) : indent_(indent) {}

  JsonWriter& StartObject() { return Open(L'{', L'}'); }
  JsonWriter& StartObject(std::wstring_view name) { return Name(name).StartObject(); }
  JsonWriter& EndObject() { return Close(L'}'); }
  JsonWriter& StartArray() { return Open(L'[', L']'); }
  JsonWriter& StartArray(std::wstring_view name) { return Name(name).StartArray(); }
  JsonWriter& EndArray() { return Close(L']'); }

  /// Names the next value.
  JsonWriter& Name(std::wstring_view name);
  JsonWriter& Write(const Json& value);
  JsonWriter& Write(std::wstring_view name, const Json& value) { return Name(name).Write(value); }
  /// A number with exactly that many decimals.
  JsonWriter& WriteFixed(double value, int decimals);
  /// As milliseconds since 1970.
  JsonWriter& WriteDate(std::wstring_view name, OleDate date) { return Write(name, date.ToUnixMilliseconds()); }

  const std::wstring& text() const { return text_; }

 private:
  struct Level {
    wchar_t closer;
    bool empty = true;
  };

  bool InObject() const { return !levels_.empty() && levels_.back().closer == L'}'; }
  JsonWriter& Open(wchar_t opener, wchar_t closer);
  JsonWriter& Close(wchar_t closer);
  JsonWriter& Put(std::wstring_view token);
  void StartEntry();
  void BreakLine();

  int indent_;
  std::wstring text_;
  std::vector<Level> levels_;
  bool named_ = false;
};

}  // namespace kovu
