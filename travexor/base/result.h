#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"

namespace kovu {

/// One of the platform's tool messages, with the text for its placeholder.
struct RZResultMessage {
  uint32_t code;
  std::wstring text;
};

/// The outcome of an operation in one word: an HRESULT, or a message that is yet to be put into words.
///
/// With bit 0 clear the word holds the status in bits 8 to 15, the kind in bits 16 to 23 and the code in the upper
/// half. With bit 0 set it points to a block of its own that also holds the message's arguments.
class RZResultT {
 public:
  enum class Status : uint8_t { kSuccess, kFailure, kWarning };
  /// What the code is: an HRESULT, the ID of one of the module's texts, or the number of a tool message.
  enum class Kind : uint8_t { kHResult, kResourceMessage, kToolMessage };

  /// S_OK.
  RZResultT() = default;
  RZResultT(HRESULT code) : word_(Pack(StatusOf(code), Kind::kHResult, code)) {}
  /// A message with up to two arguments. Where memory runs out, here or in a copy, the result is E_UNEXPECTED.
  RZResultT(Status status, Kind kind, uint32_t code, std::initializer_list<std::wstring_view> texts = {});

  static RZResultT FromHResult(HRESULT code) { return code; }
  static RZResultT FromError(const RZResultMessage& message) {
    return {Status::kFailure, Kind::kToolMessage, message.code, {message.text}};
  }

  RZResultT(const RZResultT& other);
  RZResultT(RZResultT&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  RZResultT& operator=(RZResultT other) noexcept {
    std::swap(word_, other.word_);
    return *this;
  }
  ~RZResultT();

  /// A message stands for S_OK, S_FALSE or E_FAIL, by its status.
  HRESULT GetHResult() const;

  Status GetStatus() const { return static_cast<Status>(Fields() >> 8); }
  Kind GetKind() const { return static_cast<Kind>(Fields() >> 16); }
  uint32_t Code() const { return static_cast<uint32_t>(Fields() >> 32); }
  std::span<const std::wstring> Texts() const;
  uint64_t Word() const { return word_; }

 private:
  struct ErrorBlock;

  static constexpr Status StatusOf(HRESULT code) {
    return code == S_OK ? Status::kSuccess : Failed(code) ? Status::kFailure : Status::kWarning;
  }
  static constexpr uint64_t Pack(Status status, Kind kind, uint32_t code) {
    return uint64_t{code} << 32 | static_cast<uint64_t>(kind) << 16 | static_cast<uint64_t>(status) << 8;
  }

  /// The word for those fields and texts.
  template <class Range>
  static uint64_t MakeErrorBlock(uint64_t fields, const Range& texts);
  const ErrorBlock* Block() const;
  uint64_t Fields() const;

  uint64_t word_ = 0;
};

}  // namespace kovu
