#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework/text.h"

namespace kovu {

/// One of the system's own texts. Use it as a text, or call it to fill its placeholders:
///
///     throw HrException(kInvalidField, Message::FieldNotFound(field_name, class_name));
struct ResourceString {
  uint16_t id;
  std::wstring_view text;

  constexpr operator std::wstring_view() const { return text; }

  template <class... Arguments>
  std::wstring operator()(const Arguments&... arguments) const {
    return FormatPositionalMessage(text, {arguments...});
  }
};

namespace Message {

template <int Id>
struct IdInUse;

}  // namespace Message
}  // namespace kovu

/// A row of a folder's messages.h, inside namespace kovu::Message. A text that several folders use lives in the
/// highest of them. An ID that is used twice does not compile.
#define TRAVEXOR_MESSAGE(id, name, text) \
  template <>                            \
  struct IdInUse<id> {};                 \
  inline constexpr ResourceString name { id, text }
