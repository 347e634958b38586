#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ole_date.h"
#include "platform/com/ref.h"

namespace kovu {

/// The numbers are stored in streams.
enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_VARIANT = 12,  ///< Only as the element type of an array.
  VT_UNKNOWN = 13,
  VT_I8 = 20,
  VT_ARRAY = 0x2000,
  VT_BYTES = 0x2011,
};

/// A truth value as it is stored. As a number, true is -1 too.
using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

/// A text for the places where null and empty differ.
using BStr = std::optional<std::wstring>;
using Bytes = std::vector<uint8_t>;
struct SafeArray;

/// One value of any type, in 16 bytes. Texts, arrays and bytes are immutable and shared, so copying never allocates.
///
/// The conversions follow locale 1033. Empty gives 0, false or an empty text; null converts to nothing; a fraction
/// rounds half to even. They throw DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW, except those named Try.
class Variant {
 public:
  constexpr Variant() = default;
  template <std::same_as<bool> Bool>
  Variant(Bool value) : type_(VT_BOOL), value_{.integer = value ? VARIANT_TRUE : VARIANT_FALSE} {}
  Variant(int16_t value) : type_(VT_I2), value_{.integer = value} {}
  Variant(int32_t value) : type_(VT_I4), value_{.integer = value} {}
  Variant(int64_t value) : type_(VT_I8), value_{.integer = value} {}
  Variant(float value) : type_(VT_R4), value_{.real = value} {}
  Variant(double value) : type_(VT_R8), value_{.real = value} {}
  Variant(OleDate value) : type_(VT_DATE), value_{.real = value.days} {}
  Variant(std::wstring text);
  Variant(std::wstring_view text) : Variant(std::wstring(text)) {}
  Variant(const wchar_t* text) : Variant(std::wstring(text)) {}
  Variant(SafeArray array);
  Variant(Bytes bytes);
  Variant(const IUnknown* object) : Variant(VT_UNKNOWN, const_cast<IUnknown*>(object)) {}
  template <class T>
  Variant(const Ref<T>& object) : Variant(static_cast<const IUnknown*>(object.get())) {}

  static Variant Null() { return Variant(VT_NULL, nullptr); }
  static Variant FromBStr(BStr text) { return text ? Variant(std::move(*text)) : Variant(VT_BSTR, nullptr); }

  Variant(const Variant& other) : type_(other.type_), value_(other.value_) {
    if (IUnknown* shared = Shared()) shared->AddRef();
  }
  Variant(Variant&& other) noexcept
      : type_(std::exchange(other.type_, VT_EMPTY)), value_(std::exchange(other.value_, {})) {}
  Variant& operator=(Variant other) noexcept {
    std::swap(type_, other.type_);
    std::swap(value_, other.value_);
    return *this;
  }
  ~Variant() {
    if (IUnknown* shared = Shared()) shared->Release();
  }

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VT_EMPTY; }
  bool IsNull() const { return type_ == VT_NULL; }
  /// Neither empty nor null.
  bool HasValue() const { return type_ > VT_NULL; }
  bool IsInteger() const { return type_ == VT_I2 || type_ == VT_I4 || type_ == VT_I8; }
  bool IsNumber() const { return IsInteger() || type_ == VT_R4 || type_ == VT_R8; }
  bool IsText() const { return type_ == VT_BSTR; }

  int16_t ToInt16() const { return static_cast<int16_t>(ChangeType(VT_I2).value_.integer); }
  int32_t ToInt32() const { return static_cast<int32_t>((type_ == VT_I4 ? value_ : ChangeType(VT_I4).value_).integer); }
  int64_t ToInt64() const { return IsInteger() ? value_.integer : ChangeType(VT_I8).value_.integer; }
  float ToFloat() const { return static_cast<float>(ChangeType(VT_R4).value_.real); }
  double ToDouble() const { return type_ == VT_R8 ? value_.real : ChangeType(VT_R8).value_.real; }
  bool ToBool() const { return ChangeType(VT_BOOL).value_.integer != 0; }
  OleDate ToDate() const { return {ChangeType(VT_DATE).value_.real}; }
  /// A number prints in the shortest form that reads back the same.
  std::wstring ToString() const { return std::wstring(ChangeType(VT_BSTR).Text()); }

  /// Nothing for empty and null, and for a value that does not convert.
  std::optional<int32_t> TryInt32() const;
  std::optional<int64_t> TryInt64() const;
  std::optional<double> TryDouble() const;
  std::optional<bool> TryBool() const;
  std::optional<OleDate> TryDate() const;
  std::optional<std::wstring> TryString() const;

  Variant ChangeType(VarType type) const;
  /// Converts in place, or answers why not and keeps the value.
  HRESULT TryChangeType(VarType type);

  /// What it holds, without conversion; empty or null if it holds something else. Valid while the value is held.
  std::wstring_view Text() const;
  BStr ToBStr() const;
  IUnknown* GetObject() const { return type_ == VT_UNKNOWN ? value_.shared : nullptr; }
  const SafeArray* GetArray() const;
  const Bytes* GetBytes() const;

  /// The same type and the same value; for objects, the same object.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  union Value {
    int64_t integer = 0;
    double real;
    IUnknown* shared;
  };

  Variant(VarType type, IUnknown* shared) : type_(type), value_{.shared = shared} {
    if (shared) shared->AddRef();
  }
  IUnknown* Shared() const {
    return type_ == VT_BSTR || type_ == VT_UNKNOWN || type_ >= VT_ARRAY ? value_.shared : nullptr;
  }
  HRESULT Convert(VarType type, Variant& result) const;

  VarType type_ = VT_EMPTY;
  Value value_{};
};

/// An array as a Variant holds it. The elements lie with the last dimension varying fastest.
struct SafeArray {
  VarType element_type = VT_VARIANT;
  std::vector<Variant> elements;
  /// The length of each dimension; empty for a plain list.
  std::vector<int32_t> dimensions;

  friend bool operator==(const SafeArray&, const SafeArray&) = default;
};

}  // namespace kovu
