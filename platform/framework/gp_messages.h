#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"

namespace kovu {

/// The numbers are the message types that tools and services show.
enum class Severity : int32_t { kInformative = 0, kWarning = 50, kError = 100, kAbort = 200 };

struct GPMessage {
  Severity severity = Severity::kInformative;
  /// An HRESULT or the number of a tool message; 0 for none.
  int32_t code = 0;
  std::wstring text;

  bool operator==(const GPMessage&) const = default;
};

/// What a solve or a tool has to tell its user, in order. Any thread may call it.
class Messages final : public Object {
 public:
  /// Told of each message as it is added, one at a time, on the thread that added it.
  using Listener = std::function<void(const GPMessage&)>;

  explicit Messages(Listener listener = {});
  ~Messages() override;

  void Add(GPMessage message);
  void Add(Severity severity, int32_t code, std::wstring_view text) { Add({severity, code, std::wstring(text)}); }
  void AddMessage(std::wstring_view text) { Add(Severity::kInformative, 0, text); }
  void AddWarning(std::wstring_view text, int32_t code = 0) { Add(Severity::kWarning, code, text); }
  void AddError(int32_t code, std::wstring_view text) { Add(Severity::kError, code, text); }
  void Append(const Messages& other);

  /// Throws E_INVALIDARG for an index past the end.
  void Replace(size_t index, GPMessage message);
  void Clear();

  /// A copy of the messages so far.
  std::vector<GPMessage> All() const;
  size_t size() const;
  bool empty() const { return size() == 0; }
  Severity MaxSeverity() const;

 private:
  mutable std::recursive_mutex mutex_;
  std::vector<GPMessage> messages_;
  Listener listener_;
};

}  // namespace kovu
