#pragma once

#include <vector>

#include "platform/com/calls.h"
#include "platform/framework/arrays.h"
#include "travexor/directions/data/data_access.h"

namespace kovu::DirectionsX {

/// A route while a custom directions component has it. Every object that the component gets reaches the route through
/// this, so one that is kept beyond the call fails and does not touch freed memory.
class LentRoute final : public Object {
 public:
  /// Every element starts with an empty array of direction points.
  LentRoute(directions_route& route, DataAccess& data);

  /// Ends the loan. From then on the other members throw E_UNEXPECTED.
  void TakeBack();
  bool IsLent() const { return route_ != nullptr; }

  directions_route& route() const;
  DataAccess& data() const;
  Ref<ObjectArray>& PointsAt(size_t index);

 private:
  directions_route* route_;
  DataAccess& data_;
  std::vector<Ref<ObjectArray>> points_;  ///< By element.
};

/// One element of a lent route.
struct RouteEntry {
  position at() const { return {loan->route(), index}; }

  Ref<LentRoute> loan;
  size_t index = 0;
};

/// Stores a value that may be absent, which gives S_FALSE.
template <class T, class Value>
HRESULT GiveOptional(T* result, const std::optional<Value>& value) {
  if (!result) return E_POINTER;
  if (!value) return S_FALSE;
  *result = static_cast<T>(*value);
  return S_OK;
}

/// Stores a UTC time, if there is one, as a local time and its offset in minutes.
HRESULT GiveLocalTime(std::optional<double> utc, double offset_minutes, CivilTime* time, double* utc_offset);

}  // namespace kovu::DirectionsX
