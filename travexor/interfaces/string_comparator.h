#pragma once

// How a comparator for the platform's table sort is told which fields it orders, and how.

#include <cstdint>

#include "platform/com/unknown.h"

namespace kovu {

struct ISpaceStringComparator : virtual IUnknown {
  static constexpr Iid<ISpaceStringComparator> kIid{"{91AD2560-EED5-45DE-A843-E5BD85398B1E}"};

  virtual HRESULT put_StringFieldIndex(int32_t index) = 0;
  virtual HRESULT put_WhitespaceIsEmpty(bool is_empty) = 0;
  virtual HRESULT put_EmptyFirst(bool first) = 0;
  virtual HRESULT put_CaseSensitive(bool case_sensitive) = 0;
};

struct INullableSequenceFieldComparator : virtual IUnknown {
  static constexpr Iid<INullableSequenceFieldComparator> kIid{"{F54C68AB-FFBD-4E4F-817F-F546A446A399}"};

  virtual HRESULT put_SequenceFieldIndex(int32_t index) = 0;
};

}  // namespace kovu
