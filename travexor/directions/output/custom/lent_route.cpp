/*
 * Guards a borrowed route: while it is lent, the accessors hand out the route, its data and the
 * points by element, and after TakeBack each of them throws through route().
 */
#include "travexor/directions/output/custom/lent_route.h"

#include "platform/com/ole_date.h"

namespace kovu::DirectionsX {

LentRoute::LentRoute(directions_route& route, DataAccess& data) : route_(&route), data_(data), points_(route.size()) {
  for (Ref<ObjectArray>& points : points_) points = Make<ObjectArray>();
}

void LentRoute::TakeBack() {
  route_ = nullptr;
  points_.clear();  // The points refer to this object.
}

directions_route& LentRoute::route() const {
  if (!route_) throw HrException(E_UNEXPECTED, L"The directions of this route are already finished.");
  return *route_;
}

DataAccess& LentRoute::data() const {
  route();
  return data_;
}

Ref<ObjectArray>& LentRoute::PointsAt(size_t index) {
  route();
  return points_[index];
}

HRESULT GiveLocalTime(std::optional<double> utc, double offset_minutes, CivilTime* time, double* utc_offset) {
  if (!time || !utc_offset) return E_POINTER;
  if (!utc) return S_FALSE;
  *utc_offset = offset_minutes;
  // The offset is turned into days, so -360 minutes moves 45000.5 to 45000.25, from noon to 06:00.
  // *time is written only for a valid date.
  if (const OleDate local{*utc + offset_minutes / kMinutesPerDay}; local.IsValid()) *time = local.ToCivil();
  return S_OK;
}

}  // namespace kovu::DirectionsX
