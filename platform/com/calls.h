#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/error.h"

// Both ends of a call through an interface whose methods return HRESULT.

namespace kovu {

/// The body of a getter: stores `value` in the out-parameter.
template <class T, class Value>
HRESULT Give(T* result, Value&& value) {
  if (!result) return E_POINTER;
  if constexpr (std::is_arithmetic_v<T>) {
    *result = static_cast<T>(value);
  } else {
    *result = std::forward<Value>(value);
  }
  return S_OK;
}

/// The body of a setter that accepts any value.
template <class T, class Value>
HRESULT Keep(T& member, Value&& value) {
  member = std::forward<Value>(value);
  return S_OK;
}

/// An out-parameter, for a guarded body that fills it: throws E_POINTER when it is null.
template <class T>
T& Out(T* result) {
  if (!result) throw HrException(E_POINTER);
  return *result;
}

/// Runs a body that returns nothing or an HRESULT, and turns any exception into a code and error info.
template <class Body>
HRESULT Guard(Body&& body) noexcept {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return S_OK;
    } else {
      static_assert(std::is_same_v<decltype(body()), HRESULT>);
      return body();
    }
  } catch (...) {
    return HResultFromCurrentException();
  }
}

/// Calls a method whose last parameter is its result, and returns that: `Get(context, &IRZContext::get_Name)`.
/// `object` is a pointer, a Ref or a reference. Throws the failure, and E_POINTER for a null object.
template <class Target, class I, class... Parameters, class... Arguments>
auto Get(Target&& object, HRESULT (I::*method)(Parameters...), Arguments&&... arguments) {
  std::remove_pointer_t<std::tuple_element_t<sizeof...(Parameters) - 1, std::tuple<Parameters...>>> result{};
  if constexpr (requires { object == nullptr; }) {
    if (object == nullptr) throw HrException(E_POINTER);
  }
  Check(std::invoke(method, object, std::forward<Arguments>(arguments)..., &result));
  return result;
}

}  // namespace kovu
