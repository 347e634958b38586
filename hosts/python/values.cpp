#include "hosts/python/values.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include <pybind11/eval.h>

#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/store/field.h"

namespace py = pybind11;

namespace kovu::python {
namespace {

constexpr const char* kErrorClass = R"(
class Error(Exception):
    """A failure of the module: `code` is its HRESULT, as a signed 32-bit number, and the text says what went wrong."""

    def __init__(self, code, message):
        super().__init__(message)
        self.code = code

    # As made again from a pickle or a copy, as the results of another process come: with its text and its attributes,
    # its code among them, and without a call of __init__, so that a script's own kind of error with an __init__ of
    # other arguments comes back too. The result of a solve that failed stays in the process that solved: no other
    # could read it.
    def __reduce__(self):
        import copyreg
        state = {name: value for name, value in self.__dict__.items() if not isinstance(value, Result)}
        return copyreg.__newobj__, (type(self), *self.args), state
)";

py::object& ErrorType() {
  static py::object type;
  return type;
}

}  // namespace

void AddErrors(py::module_& module) {
  py::exec(kErrorClass, module.attr("__dict__"));
  ErrorType() = module.attr("Error");
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const HrException& exception) {
      const py::object error = ErrorOf(exception);
      PyErr_SetObject(ErrorType().ptr(), error.ptr());
    }
  });
}

py::object ErrorOf(const HrException& failure) {
  // The failure is reported now: its text must not stay on the thread for a later failure of the same code that
  // brings none of its own.
  GetErrorInfo();
  std::wstring text = failure.GetErrorDescription();
  // A value refused without a text of its own, such as a time unit given where a distance unit belongs.
  if (text.empty() && failure.Code() == E_INVALIDARG) text = L"Invalid argument.";
  if (text.empty()) text = FromUtf8(failure.what());
  return ErrorType()(static_cast<int32_t>(failure.Code()), text);
}

bool SaysOnlyInvalidArgument(const HrException& refusal) {
  const std::wstring text = refusal.GetErrorDescription();
  return refusal.Code() == E_INVALIDARG && (text.empty() || text == L"Invalid argument.");
}

HRESULT CallNaming(HRESULT code, std::string_view call, std::string_view arguments) {
  if (!Failed(code)) return code;
  HrException refusal(code);
  if (!SaysOnlyInvalidArgument(refusal)) throw refusal;
  throw HrException(
      code, Format(L"Invalid argument: {} of {} does not take the value given.", FromUtf8(arguments), FromUtf8(call)));
}

std::optional<std::wstring> PathFromPython(py::handle value) {
  if (!value) return std::nullopt;
  py::object text = py::reinterpret_borrow<py::object>(value);
  if (!PyUnicode_Check(value.ptr())) {
    if (!py::hasattr(value, "__fspath__")) return std::nullopt;
    text = py::reinterpret_steal<py::object>(PyOS_FSPath(value.ptr()));
    if (!text) throw py::error_already_set();
    if (!PyUnicode_Check(text.ptr())) return std::nullopt;
  }
  std::wstring path = text.cast<std::wstring>();
  // The file system would read the path only up to it, and so name another file than the one given.
  if (const size_t place = path.find(L'\0'); place != std::wstring::npos) {
    throw HrException(
        E_INVALIDARG,
        Format(L"A path holds a null character, as its character {}, which no file name can hold.", place + 1));
  }
  return path;
}

void RefuseSettingType(const char* name, py::handle value, const char* expected) {
  const std::string given = py::str(py::type::handle_of(value).attr("__name__"));
  throw py::type_error(ToUtf8(Format(L"The setting \"{}\" takes a value of type {}, not {}.", FromUtf8(name),
                                     FromUtf8(expected), FromUtf8(given))));
}

void RefuseSettingItem(const char* name, py::handle value, const char* expected, size_t place, py::handle item) {
  const auto type_name = [](py::handle object) {
    return FromUtf8(py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>());
  };
  throw py::type_error(
      ToUtf8(Format(L"The setting \"{}\" takes a value of type {}; item {} of the {} given is of type {}.",
                    FromUtf8(name), FromUtf8(expected), place + 1, type_name(value), type_name(item))));
}

void CheckWholeNumberRange(const char* name, py::handle value) {
  if (!value || PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) return;
  const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long whole = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow == 0 && whole >= INT32_MIN && whole <= INT32_MAX) return;
  // Python writes no whole number of more than some thousands of digits as a text.
  std::wstring given = L"the number given";
  try {
    given = FromUtf8(py::str(number).cast<std::string>());
  } catch (py::error_already_set&) {
  }
  throw HrException(E_INVALIDARG, Format(L"The setting \"{}\" takes whole numbers from {} to {}: {} is out of range.",
                                         FromUtf8(name), INT32_MIN, INT32_MAX, given));
}

void RefuseTextThatIsNotUtf8(py::handle text) {
  const Py_ssize_t length = PyUnicode_GetLength(text.ptr());
  Py_ssize_t place = 0;
  while (place < length) {
    const Py_UCS4 character = PyUnicode_ReadChar(text.ptr(), place);
    if (character >= 0xD800 && character < 0xE000) break;
    ++place;
  }
  throw HrException(E_INVALIDARG, Format(L"A text is not UTF-8, as names and values must be: its character {} is half "
                                         L"of a surrogate pair, as Python gives for a byte of a file name in another "
                                         L"encoding.",
                                         place + 1));
}

void AddIntEnum(py::module_& module, const char* name, std::initializer_list<std::pair<const char*, int>> members) {
  py::list pairs;
  for (const auto& [member, value] : members) pairs.append(py::make_tuple(member, value));
  py::object type = py::module_::import("enum").attr("IntEnum")(name, pairs);
  type.attr("__module__") = module.attr("__name__");
  module.attr(name) = type;
}

py::object CodeToPython(const char* codes, int32_t code) {
  const py::object number = py::int_(code);
  const py::object members = py::module_::import("travexor").attr(codes).attr("_value2member_map_");
  return members.contains(number) ? py::object(members[number]) : number;
}

py::object UnitsToPython(Units units) {
  const py::object number = py::int_(static_cast<int>(units));
  const py::module_ module = py::module_::import("travexor");
  for (const char* name : {"TimeUnits", "DistanceUnits"}) {
    const py::object members = module.attr(name).attr("_value2member_map_");
    if (members.contains(number)) return members[number];
  }
  return number;
}

py::object DateToPython(OleDate date) {
  const CivilTime civil = date.ToCivil();
  return py::module_::import("datetime")
      .attr("datetime")(civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second,
                        civil.millisecond * 1000);
}

namespace {

/// A local time with its distance from UTC becomes a datetime that knows its offset.
py::object TimestampToPython(const TimestampOffset& timestamp) {
  const py::module_ datetime = py::module_::import("datetime");
  const py::object offset =
      datetime.attr("timezone")(datetime.attr("timedelta")(py::arg("minutes") = timestamp.OffsetMinutes()));
  return DateToPython(timestamp.Local()).attr("replace")(py::arg("tzinfo") = offset);
}

}  // namespace

OleDate DateFromPython(py::handle value, ZonedTime zoned) {
  py::object date = py::reinterpret_borrow<py::object>(value);
  const bool has_day = py::hasattr(date, "year");
  if (py::hasattr(date, "tzinfo") && !date.attr("tzinfo").is_none() && !date.attr("utcoffset")().is_none() &&
      zoned == ZonedTime::kMomentInUtc) {
    // A date alone has no zone to read, and a time of day alone cannot say which day its clock lies in UTC.
    if (!has_day) throw HrException(E_INVALIDARG, L"A time of day with a distance from UTC needs its date.");
    const py::object utc = py::module_::import("datetime").attr("timezone").attr("utc");
    date = date.attr("astimezone")(utc);
  }
  // A date without a clock is that day at midnight; a time of day alone is that clock time on the day that dates count
  // from, as the solvers keep a time without a date, such as an earliest route start time.
  const auto part = [&](const char* name, int absent) {
    return py::hasattr(date, name) ? date.attr(name).cast<int>() : absent;
  };
  const CivilTime civil{part("year", 1899),
                        part("month", 12),
                        part("day", 30),
                        part("hour", 0),
                        part("minute", 0),
                        part("second", 0),
                        part("microsecond", 0) / 1000};
  const std::optional<OleDate> converted = OleDate::FromCivil(civil);
  if (!converted) throw HrException(E_INVALIDARG, L"The date lies outside the years 100 to 9999.");
  return *converted;
}

py::object VariantToPython(const Variant& value) {
  switch (value.Type()) {
    case VT_EMPTY:
    case VT_NULL:
      return py::none();
    case VT_BOOL:
      return py::bool_(value.ToBool());
    case VT_I2:
    case VT_I4:
    case VT_I8:
      return py::int_(value.ToInt64());
    case VT_R4:
    case VT_R8:
      return py::float_(value.ToDouble());
    case VT_DATE:
      return DateToPython(value.ToDate());
    case VT_BSTR:
      return py::str(ToUtf8(value.Text()));
    case VT_UNKNOWN:
      if (const auto timestamp = As<TimestampOffset>(value.GetObject())) return TimestampToPython(*timestamp);
      return py::str(ToUtf8(value.ToString()));
    default:
      return py::str(ToUtf8(value.ToString()));
  }
}

Variant VariantFromPython(py::handle given, ZonedTime zoned) {
  if (given.is_none()) return Variant::Null();
  py::object value = py::reinterpret_borrow<py::object>(given);
  // A whole number of another type, such as numpy's, is the int that it stands for.
  if (!py::isinstance<py::int_>(value) && PyIndex_Check(value.ptr())) {
    value = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!value) throw py::error_already_set();
  }
  // True is 1 to Python, and no field of the classes holds true or false: a field given True holds what 1 gives it,
  // where the platform's own truth would make it -1.
  if (py::isinstance<py::bool_>(value)) return Variant(value.cast<bool>() ? 1 : 0);
  if (py::isinstance<py::int_>(value)) {
    int overflow = 0;
    const int64_t number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // Beyond 64 bits a whole number is taken as the float that Python makes of it; beyond a float, that is an error.
    if (overflow != 0) {
      const double approximate = PyLong_AsDouble(value.ptr());
      if (approximate == -1.0 && PyErr_Occurred()) throw py::error_already_set();
      return Variant(approximate);
    }
    if (number >= INT32_MIN && number <= INT32_MAX) return Variant(static_cast<int32_t>(number));
    return Variant(number);
  }
  if (py::isinstance<py::float_>(value)) return Variant(value.cast<double>());
  if (py::isinstance<py::str>(value)) return Variant(value.cast<std::wstring>());
  if (py::hasattr(value, "timetuple") || py::isinstance(value, py::module_::import("datetime").attr("time"))) {
    return Variant(DateFromPython(value, zoned));
  }
  // A number of another type, such as numpy's float32, a Fraction or a Decimal, is the float that it stands for.
  const bool is_real = py::isinstance(value, py::module_::import("numbers").attr("Real"));
  const bool is_decimal = !is_real && py::isinstance(value, py::module_::import("decimal").attr("Decimal"));
  if (is_real || is_decimal) {
    const double number = PyFloat_AsDouble(value.ptr());
    if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    // Python makes a Decimal beyond the largest float infinite, and so does numpy a longdouble, which a cutoff would
    // take as none; an int or a Fraction of that size is refused. An infinite number of either equals its float.
    if (std::isinf(number) && !value.equal(py::float_(number))) {
      const std::string type = py::str(py::type::handle_of(value).attr("__name__"));
      PyErr_SetString(PyExc_OverflowError, (type + " too large to convert to float").c_str());
      throw py::error_already_set();
    }
    return Variant(number);
  }
  throw HrException(E_INVALIDARG, L"A value must be None, a number, a text, a datetime or a time of day.");
}

void RethrowNamingField(const std::wstring& field) {
  const std::wstring named = Format(L"The field \"{}\": ", field);
  const auto raise_named = [&](py::error_already_set& refusal) {
    // Only the built-in types that are made from a text alone can be raised again with another; the original
    // failure stays on as the cause.
    const py::handle type = refusal.type();
    const auto is = [&](PyObject* kind) { return type.ptr() == kind; };
    if (!is(PyExc_TypeError) && !is(PyExc_ValueError) && !is(PyExc_OverflowError) && !is(PyExc_RuntimeError)) throw;
    const std::string text = ToUtf8(named) + py::str(refusal.value()).cast<std::string>();
    py::raise_from(refusal, type.ptr(), text.c_str());
    throw py::error_already_set();
  };
  try {
    throw;
  } catch (const HrException& refusal) {
    if (refusal.GetErrorDescription().empty()) throw;
    throw HrException(refusal.Code(), named + refusal.GetErrorDescription());
  } catch (py::error_already_set& refusal) {
    raise_named(refusal);
  } catch (const py::builtin_exception& refusal) {
    refusal.set_error();
    py::error_already_set raised;
    raise_named(raised);
  }
  throw;
}

}  // namespace kovu::python
