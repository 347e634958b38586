#pragma once

// How values cross between Python and the module: texts, variants, dates and failure codes.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/framework/units.h"

namespace kovu::python {

/// Throws a failure code as the Python exception travexor.Error, which carries the code and the error info's text.
inline HRESULT Call(HRESULT code) {
  if (Failed(code)) throw HrException(code);
  return code;
}

/// Whether a refusal says no more than "Invalid argument.", naming neither the value nor what it was given for.
bool SaysOnlyInvalidArgument(const HrException& refusal);

/// As Call, for a call of the script whose `arguments` (such as "\"output\"") a refusal may concern: one that says no
/// more than "Invalid argument." names them and the call.
HRESULT CallNaming(HRESULT code, std::string_view call, std::string_view arguments);

/// The turns that the calls on one object of the module take: a network, an analysis and their databases serve one
/// thread at a time, and a script may share the object, and what it hands out, between threads.
using Turns = std::shared_ptr<std::mutex>;
inline Turns MakeTurns() { return std::make_shared<std::mutex>(); }

/// Runs `work` without the GIL, in its turn. The work touches no Python object.
template <class Work>
auto InTurn(const Turns& turns, Work&& work) {
  pybind11::gil_scoped_release unlocked;
  const std::lock_guard held(*turns);
  return work();
}

/// Makes travexor.Error and turns every failure that reaches Python into it.
void AddErrors(pybind11::module_& module);

/// The travexor.Error of a failure, for a call that raises it with more attributes than its code.
pybind11::object ErrorOf(const HrException& failure);

/// A Python IntEnum of the module, such as ElementType.JUNCTION.
void AddIntEnum(pybind11::module_& module, const char* name,
                std::initializer_list<std::pair<const char*, int>> members);

/// How a datetime that knows its zone is read: as that moment in UTC, or by its own clock, as the time of day that it
/// shows where it is. A naive datetime is taken as it stands either way.
enum class ZonedTime { kMomentInUtc, kOwnClock };

/// The member of the module's IntEnum `codes`, such as TravelDirection, that stands for `code`, or the code as an int
/// where none does.
pybind11::object CodeToPython(const char* codes, int32_t code);

/// The member of TimeUnits or DistanceUnits that names the units, or their number where neither does.
pybind11::object UnitsToPython(Units units);

pybind11::object DateToPython(OleDate date);
OleDate DateFromPython(pybind11::handle value, ZonedTime zoned = ZonedTime::kMomentInUtc);

/// Refuses a str that has half of a surrogate pair alone, such as the "\\udce9" in which Python keeps a byte of a file
/// name that is not UTF-8, and names its place but never repeats it, since it may be a password.
[[noreturn]] void RefuseTextThatIsNotUtf8(pybind11::handle text);

pybind11::object VariantToPython(const Variant& value);
/// A datetime that knows its zone is read by its own clock unless `zoned` says otherwise.
Variant VariantFromPython(pybind11::handle value, ZonedTime zoned = ZonedTime::kOwnClock);

/// The text of a path as a script gives it: a str, or an os.PathLike whose os.fspath is a str, such as a pathlib.Path.
/// None for anything else, bytes among them, which no path of the module takes. A text that holds a null character is
/// refused.
std::optional<std::wstring> PathFromPython(pybind11::handle value);

/// A path argument of a call: whatever PathFromPython takes.
struct PathText {
  std::wstring text;
};

/// Refuses the value of the setting `name` that is not of the type `expected`, as a TypeError that names both.
[[noreturn]] void RefuseSettingType(const char* name, pybind11::handle value, const char* expected);
/// The same for a sequence given to a setting of lists, naming the type of its item at `place` that no list of the
/// setting holds: a list of the wrong items is a list still.
[[noreturn]] void RefuseSettingItem(const char* name, pybind11::handle value, const char* expected, size_t place,
                                    pybind11::handle item);

/// Whether a setting of the type `T` takes whole numbers only, of 32 bits: numbers, and units, which are numbers too.
template <class T>
constexpr bool kTakesWholeNumbers = std::is_same_v<T, int32_t> || std::is_same_v<T, Units>;

/// The type of the items of a setting of lists, void for any other.
template <class T>
struct ListItem {
  using type = void;
};
template <class Item>
struct ListItem<std::vector<Item>> {
  using type = Item;
};

/// Refuses the value of the setting `name` that its type `T` does not take, naming the item that a list cannot hold.
template <class T>
[[noreturn]] void RefuseSetting(const char* name, pybind11::handle value) {
  const char* expected = pybind11::detail::make_caster<T>::name.text;
  using Item = typename ListItem<T>::type;
  if constexpr (!std::is_void_v<Item>) {
    // As the binding library reads a list: any sequence but a text.
    if (pybind11::isinstance<pybind11::sequence>(value) && !pybind11::isinstance<pybind11::str>(value) &&
        !pybind11::isinstance<pybind11::bytes>(value)) {
      const auto items = pybind11::reinterpret_borrow<pybind11::sequence>(value);
      for (size_t place = 0; place < items.size(); ++place) {
        const pybind11::object item = items[place];
        if (!pybind11::detail::make_caster<Item>().load(item, true)) {
          RefuseSettingItem(name, value, expected, place, item);
        }
      }
    }
  }
  RefuseSettingType(name, value, expected);
}

/// Refuses a whole number given to the setting `name` of whole numbers that no 32-bit integer holds, as out of range.
/// A value that is no whole number is left to the setting's own check of its type.
void CheckWholeNumberRange(const char* name, pybind11::handle value);

/// The value of the setting `name` as the `T` that it takes. A whole-number setting (`int32_t` or units, or any with
/// `whole_numbers`) refuses a number beyond 32 bits as out of range and takes an int only, not a float, Decimal or
/// Fraction, which would be cut to its whole part; every other value is converted as a call's argument would be.
template <class T>
T SettingValue(const char* name, pybind11::handle value, bool whole_numbers = kTakesWholeNumbers<T>) {
  if (whole_numbers) CheckWholeNumberRange(name, value);
  pybind11::detail::make_caster<T> caster;
  if (!caster.load(value, !std::is_same_v<T, int32_t>)) RefuseSetting<T>(name, value);
  return pybind11::detail::cast_op<T>(std::move(caster));
}

/// Adds the read and write property `name` to `type`, whose setter `set(self, value)` takes a `T`: a value of another
/// type is refused by SettingValue, naming the setting, where the binding library would name none.
template <class T, class Class, class Get, class Set>
void AddSetting(Class& type, const char* name, Get&& get, Set set, bool whole_numbers = kTakesWholeNumbers<T>) {
  using Self = typename Class::type;
  type.def_property(name, std::forward<Get>(get),
                    [name, set, whole_numbers](Self& self, const pybind11::object& value) {
                      std::invoke(set, self, SettingValue<T>(name, value, whole_numbers));
                    });
}

/// Throws the failure in flight again with the name of the field whose value it refused in front of its text, keeping
/// its code or its Python exception type. Only for use in a catch handler.
[[noreturn]] void RethrowNamingField(const std::wstring& field);

}  // namespace kovu::python

// Objects of the module are counted by themselves, so a Ref is a holder that a raw pointer can make again.
PYBIND11_DECLARE_HOLDER_TYPE(T, kovu::Ref<T>, true);

namespace pybind11::detail {

/// A naive datetime is taken as it stands; one with a zone is converted to UTC. The times of networks are in UTC.
template <>
struct type_caster<kovu::OleDate> {
  PYBIND11_TYPE_CASTER(kovu::OleDate, const_name("datetime.datetime"));
  bool load(handle source, bool) {
    if (source.is_none() || !hasattr(source, "timetuple")) return false;
    value = kovu::python::DateFromPython(source);
    return true;
  }
  static handle cast(kovu::OleDate date, return_value_policy, handle) {
    return kovu::python::DateToPython(date).release();
  }
};

/// Units travel as their numbers, and read back as the member of TimeUnits or DistanceUnits that names them. They are
/// given as whole numbers are, of any type that is one, such as numpy's, but not as a float.
template <>
struct type_caster<kovu::Units> {
  PYBIND11_TYPE_CASTER(kovu::Units, const_name("int"));
  bool load(handle source, bool) {
    make_caster<int32_t> number;
    if (!number.load(source, false)) return false;
    value = static_cast<kovu::Units>(cast_op<int32_t>(number));
    return true;
  }
  static handle cast(kovu::Units units, return_value_policy, handle) {
    return kovu::python::UnitsToPython(units).release();
  }
};

/// A str that cannot be told in UTF-8 is refused with a reason, where no text is left to try another overload with.
template <>
struct type_caster<std::wstring> : string_caster<std::wstring> {
  bool load(handle source, bool convert) {
    if (string_caster<std::wstring>::load(source, convert)) return true;
    if (source && PyUnicode_Check(source.ptr())) kovu::python::RefuseTextThatIsNotUtf8(source);
    return false;
  }
};

/// A path: a str or an os.PathLike, as `os.fspath` reads it.
template <>
struct type_caster<kovu::python::PathText> {
  PYBIND11_TYPE_CASTER(kovu::python::PathText, const_name("Union[str, os.PathLike]"));
  bool load(handle source, bool) {
    std::optional<std::wstring> text = kovu::python::PathFromPython(source);
    if (!text) return false;
    value.text = std::move(*text);
    return true;
  }
  static handle cast(const kovu::python::PathText& path, return_value_policy policy, handle parent) {
    return make_caster<std::wstring>::cast(path.text, policy, parent);
  }
};

template <>
struct type_caster<kovu::Variant> {
  PYBIND11_TYPE_CASTER(kovu::Variant, const_name("object"));
  bool load(handle source, bool) {
    value = kovu::python::VariantFromPython(source);
    return true;
  }
  static handle cast(const kovu::Variant& variant, return_value_policy, handle) {
    return kovu::python::VariantToPython(variant).release();
  }
};

}  // namespace pybind11::detail
