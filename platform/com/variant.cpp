/*
 * Stores, converts and compares the values of a Variant. Texts, arrays and bytes go into a
 * reference-counted Box that copies share. Convert chooses by the stored type and hands over to
 * ConvertInteger, ConvertReal or ConvertText; a text that is neither a date nor a truth word is
 * parsed to a number first and then converted like one. TryChangeType replaces the value only when
 * that succeeds, and on top of it ChangeType turns a failure into an exception and the other Try
 * methods turn it into nullopt.
 */
#include "platform/com/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>

#include "platform/com/object.h"
#include "platform/com/utf8.h"

namespace kovu {
namespace {

// Not an Object: it answers no interface, and its plain inheritance lets Unbox be a static cast.
template <class T>
class Box final : public IUnknown {
 public:
  explicit Box(T content) : value(std::move(content)) {}

  HRESULT QueryInterface(const Guid&, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    // Kept in a local because the box is gone after `delete this`.
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

  const T value;

 private:
  // Starts at zero, as the Variant constructor that receives a new box adds the first reference.
  std::atomic<uint32_t> references_ = 0;
};

// Nothing checks `T` at run time: the caller must have matched the Variant's type to it first.
template <class T>
const T* Unbox(const IUnknown* box) {
  return box ? &static_cast<const Box<T>*>(box)->value : nullptr;
}

// The text without surrounding blanks, a plus sign and group separators, in lower case. A comma separates groups
// only between a group of one to three digits without a leading zero, or of three after another comma, and three
// digits; one at the end, or before what is no digit, is dropped too. Any other, as in "3,5", "1234,567" or "0,500",
// is kept, so that such a text is no number rather than a number a thousand times or more too large.
std::string BareText(std::wstring_view text) {
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  // `from_chars` accepts no plus sign. In "+-5" it stays, so that the text fails to parse rather
  // than becoming -5.
  if (text.starts_with(L'+') && !text.starts_with(L"+-")) text.remove_prefix(1);
  const std::string utf8 = ToUtf8(text);
  const auto digits_after = [&utf8](size_t at) {
    return std::min(utf8.find_first_not_of("0123456789", at + 1), utf8.size()) - at - 1;
  };
  std::string bare;
  bool fraction_or_exponent = false;  // Groups are separated only before a point or an exponent.
  bool grouped = false;               // A comma has separated groups.
  size_t group = 0;                   // The digits just before, back to a comma dropped or what is no digit.
  for (size_t at = 0; at < utf8.size(); ++at) {
    const char c = utf8[at] >= 'A' && utf8[at] <= 'Z' ? static_cast<char>(utf8[at] - 'A' + 'a') : utf8[at];
    if (c == ',' && !bare.empty() && bare.back() != '-' && !fraction_or_exponent) {
      const size_t after = digits_after(at);
      // In "1,234,567" the first comma follows one digit and sets `grouped`; the second must then
      // follow exactly three. `group >= 1` has to come before the index, which reads the group's
      // first digit.
      const bool is_group = grouped ? group == 3 : group >= 1 && group <= 3 && bare[bare.size() - group] != '0';
      if (after == 0 || (after == 3 && is_group)) {
        grouped = grouped || after == 3;
        group = 0;
        continue;
      }
    }
    fraction_or_exponent = fraction_or_exponent || c == '.' || c == 'e';
    group = c >= '0' && c <= '9' ? group + 1 : 0;
    bare += c;
  }
  return bare;
}

// Gives a 64-bit integer where that is exact, else a double.
HRESULT ParseNumber(std::wstring_view text, Variant& number) {
  const std::string bare = BareText(text);
  const char* const end = bare.data() + bare.size();
  int64_t integer = 0;
  // Both tests are needed: an empty text ends at `end` but reads nothing, and "12.5" reads 12 but
  // stops at the point. Integers past the 64-bit range fall through to the double.
  if (const auto read = std::from_chars(bare.data(), end, integer); read.ec == std::errc() && read.ptr == end) {
    number = integer;
    return S_OK;
  }
  double real = 0;
  const auto read = std::from_chars(bare.data(), end, real);
  // Words such as "inf" and "nan" parse, yet are no number here. "1e999" leaves `real` at 0,
  // passes this line and is reported as overflow by the next.
  if (read.ptr != end || read.ec == std::errc::invalid_argument || !std::isfinite(real)) return DISP_E_TYPEMISMATCH;
  if (read.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  number = real;
  return S_OK;
}

// Fixed notation covers zero and magnitudes from 1e-4 to below 1e15, so 1e15 becomes "1E+15".
// Being a template keeps a float a float: 0.1f prints as "0.1", not with the digits of its double.
template <class Real>
std::wstring ShortestText(Real value) {
  const bool is_plain = value == 0 || (std::abs(value) >= 1e-4 && std::abs(value) < 1e15);
  char buffer[64];
  char* end = std::to_chars(buffer, std::end(buffer), value,
                            is_plain ? std::chars_format::fixed : std::chars_format::scientific)
                  .ptr;
  std::replace(buffer, end, 'e', 'E');
  return std::wstring(buffer, end);
}

template <class Integer>
HRESULT Narrow(int64_t value, Variant& result) {
  if (!std::in_range<Integer>(value)) return DISP_E_OVERFLOW;
  result = static_cast<Integer>(value);
  return S_OK;
}

HRESULT ConvertReal(double value, VarType type, Variant& result);

// Integers and text are handled here without a double in between, which keeps all 64 bits. Other
// targets go to ConvertReal, which sends only the integer types back, so the two cannot call each
// other endlessly. A VT_BOOL arrives as -1 or 0, so true becomes the text "-1".
HRESULT ConvertInteger(int64_t value, VarType type, Variant& result) {
  switch (type) {
    case VT_I2:
      return Narrow<int16_t>(value, result);
    case VT_I4:
      return Narrow<int32_t>(value, result);
    case VT_I8:
      return Narrow<int64_t>(value, result);
    case VT_BSTR:
      result = std::to_wstring(value);
      return S_OK;
    default:
      return ConvertReal(static_cast<double>(value), type, result);
  }
}

HRESULT ConvertReal(double value, VarType type, Variant& result) {
  switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
      // Written as a negated range so that NaN fails as well. The upper bound is exclusive, since
      // 2^63 is a double but no int64_t.
      if (!(value >= -0x1p63 && value < 0x1p63)) return DISP_E_OVERFLOW;
      // Rounds before the narrower range is checked: 32767.5 becomes 32768 and overflows VT_I2.
      return ConvertInteger(std::llrint(value), type, result);
    case VT_R4:
      if (std::isfinite(value) && std::abs(value) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      result = static_cast<float>(value);
      return S_OK;
    case VT_R8:
      result = value;
      return S_OK;
    case VT_DATE:
      if (!OleDate{value}.IsValid()) return DISP_E_OVERFLOW;
      result = OleDate{value};
      return S_OK;
    case VT_BOOL:
      result = value != 0;
      return S_OK;
    case VT_BSTR:
      result = ShortestText(value);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ConvertText(std::wstring_view text, VarType type, Variant& result) {
  if (type == VT_DATE) {
    const std::optional<OleDate> date = OleDate::Parse(text);
    if (date) result = *date;
    return date ? S_OK : DISP_E_TYPEMISMATCH;
  }
  if (type == VT_BOOL) {
    if (const std::string word = BareText(text); word == "true" || word == "false") {
      result = word == "true";
      return S_OK;
    }
  }
  // For "70000" and VT_I2, `result` first holds the 64-bit 70000, and the narrowing then fails.
  // The leftover does not matter, as TryChangeType discards its result on failure.
  const HRESULT code = ParseNumber(text, result);
  return Failed(code) ? code : result.TryChangeType(type);
}

// Takes a copy because the conversion is in place. HasValue keeps out the empty value, which would
// otherwise convert to 0. `read` must be the method that belongs to `type`, so that it finds the
// value already converted.
template <class T>
std::optional<T> TryAs(Variant value, VarType type, T (Variant::*read)() const) {
  return value.HasValue() && Succeeded(value.TryChangeType(type)) ? std::optional((value.*read)()) : std::nullopt;
}

const wchar_t* TypeName(VarType type) {
  switch (type) {
    case VT_I2:
      return L"a 16-bit integer";
    case VT_I4:
      return L"a 32-bit integer";
    case VT_I8:
      return L"a 64-bit integer";
    case VT_R4:
    case VT_R8:
      return L"a number";
    case VT_DATE:
      return L"a date";
    case VT_BOOL:
      return L"true or false";
    case VT_BSTR:
      return L"text";
    default:
      return L"the required type";
  }
}

}  // namespace

Variant::Variant(std::wstring text) : Variant(VT_BSTR, new Box(std::move(text))) {}
Variant::Variant(SafeArray array) : Variant(VT_ARRAY, new Box(std::move(array))) {}
Variant::Variant(Bytes bytes) : Variant(VT_BYTES, new Box(std::move(bytes))) {}

std::wstring_view Variant::Text() const {
  return type_ == VT_BSTR && value_.shared ? std::wstring_view(*Unbox<std::wstring>(value_.shared)) : L"";
}
// A null text gives nullopt here, whereas Text shows it as empty.
BStr Variant::ToBStr() const { return type_ == VT_BSTR && value_.shared ? BStr(Text()) : std::nullopt; }
const SafeArray* Variant::GetArray() const { return type_ == VT_ARRAY ? Unbox<SafeArray>(value_.shared) : nullptr; }
const Bytes* Variant::GetBytes() const { return type_ == VT_BYTES ? Unbox<Bytes>(value_.shared) : nullptr; }

std::optional<int32_t> Variant::TryInt32() const { return TryAs(*this, VT_I4, &Variant::ToInt32); }
std::optional<int64_t> Variant::TryInt64() const { return TryAs(*this, VT_I8, &Variant::ToInt64); }
std::optional<double> Variant::TryDouble() const { return TryAs(*this, VT_R8, &Variant::ToDouble); }
std::optional<bool> Variant::TryBool() const { return TryAs(*this, VT_BOOL, &Variant::ToBool); }
std::optional<OleDate> Variant::TryDate() const { return TryAs(*this, VT_DATE, &Variant::ToDate); }
std::optional<std::wstring> Variant::TryString() const { return TryAs(*this, VT_BSTR, &Variant::ToString); }

Variant Variant::ChangeType(VarType type) const {
  Variant result = *this;
  if (const HRESULT code = result.TryChangeType(type); Failed(code)) {
    const std::optional<std::wstring> text = TryString();
    const std::wstring subject = text ? L"The value \"" + *text + L'"' : IsNull() ? L"A null value" : L"The value";
    throw HrException(code, subject + L" cannot be converted to " + TypeName(type) + L'.');
  }
  return result;
}

HRESULT Variant::TryChangeType(VarType type) {
  if (type == type_) return S_OK;
  // Built aside because ConvertText reads a view into this value's own text, and a failure must
  // leave the value as it was.
  Variant result;
  const HRESULT code = Convert(type, result);
  if (Succeeded(code)) *this = std::move(result);
  return code;
}

HRESULT Variant::Convert(VarType type, Variant& result) const {
  // The general path would give these another text: "0" for empty, the digits of a double for
  // VT_R4, a count of days for VT_DATE.
  if (type == VT_BSTR && (type_ == VT_EMPTY || type_ == VT_R4 || type_ == VT_DATE)) {
    result = type_ == VT_EMPTY ? std::wstring() : type_ == VT_R4 ? ShortestText(ToFloat()) : ToDate().ToString();
    return S_OK;
  }
  switch (type_) {
    case VT_EMPTY:
      return ConvertInteger(0, type, result);
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_BOOL:
      return ConvertInteger(value_.integer, type, result);
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return ConvertReal(value_.real, type, result);
    case VT_BSTR:
      return ConvertText(Text(), type, result);
    // Null, objects, arrays and bytes convert to no other type.
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Types are compared first, so 1 as VT_I2 differs from 1 as VT_I4. A null and an empty text are
// equal, since both read as empty through Text, and NaN differs from itself. Array elements are
// compared by this same operator.
bool operator==(const Variant& a, const Variant& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return a.value_.real == b.value_.real;
    case VT_BSTR:
      return a.Text() == b.Text();
    case VT_UNKNOWN:
      return SameObject(a.GetObject(), b.GetObject());
    case VT_ARRAY:
      return *a.GetArray() == *b.GetArray();
    case VT_BYTES:
      return *a.GetBytes() == *b.GetBytes();
    default:
      return a.value_.integer == b.value_.integer;
  }
}

}  // namespace kovu
