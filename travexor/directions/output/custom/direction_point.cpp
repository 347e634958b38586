/*
 * Carries out a custom component's reads and writes on the direction item that a point holds.
 * Access goes through Item(), which throws when there is no item or the loan is over, and the
 * callers run it inside Guard so that the exception becomes their HRESULT.
 */
#include "travexor/directions/output/custom/direction_point.h"

#include <algorithm>

#include "travexor/directions/output/custom/route_cursors.h"

namespace kovu::DirectionsX {

DirectionItem& RZDirectionPoint::Item() {
  // The item is tested first: a point made by the default constructor has a null loan_ as well,
  // and the two are set together.
  if (!item_ || !loan_->IsLent()) {
    throw HrException(E_UNEXPECTED, L"The direction point does not lie on the route that is being described.");
  }
  return *item_;
}

HRESULT RZDirectionPoint::SetFromCursor(IUnknown* cursor, bool on_edge) {
  return Guard([&] {
    const auto source = As<RouteElementCursor>(cursor);
    // Tested before anything is assigned, so a cursor of the wrong kind leaves the point as it
    // was.
    if (!source || source->entry().at().is_edge() != on_edge) throw HrException(E_UNEXPECTED);
    loan_ = source->entry().loan;
    item_.emplace(source->entry().at());
    // A new point on an edge lies where the route enters it: at 0.8 for an edge traveled from 0.8
    // to 0.2.
    if (on_edge) item_->edge_position = item_->position.edge().from_position;
  });
}

HRESULT RZDirectionPoint::put_DirectionPointType(int32_t type) {
  // A component cannot turn a point into a stop; the item keeps its type.
  return IsStopCode(maneuver_code(type)) ? E_INVALIDARG : Write(&DirectionItem::point_type, maneuver_code(type));
}

HRESULT RZDirectionPoint::put_Position(double along) {
  return Guard([&] {
    const position at = Item().position;
    // An edge may be traveled backwards, so the ends are sorted first. From 0.8 to 0.2 gives the
    // range 0.2 to 0.8: 0.5 is kept and 0.9 refused. At a junction only 0 passes.
    const auto [low, high] =
        at.is_edge() ? std::minmax({at.edge().from_position, at.edge().to_position}) : std::pair(0.0, 0.0);
    return low <= along && along <= high ? Keep(Item().edge_position, along) : E_INVALIDARG;
  });
}

name_record RZDirectionPoint::RecordOf(IRZElementName* name) {
  // Another implementation of the interface is refused, because the record is built from the
  // private texts of RZElementName.
  const auto own = As<RZElementName>(name);
  if (!own) throw HrException(E_UNEXPECTED);
  return own->MaterializeElementName(Item().position.route());
}

HRESULT RZDirectionPoint::PutFirst(NameList list, IRZElementName* name) {
  return Guard([&] {
    // Made before the list is touched, so a failure changes no names. Only the first name is
    // replaced: putting C into [A, B] gives [C, B].
    const name_record record = RecordOf(name);
    name_list& names = Item().*list;
    (names.empty() ? names.emplace_back() : names.front()) = record;
  });
}

HRESULT RZDirectionPoint::GetFirst(NameList list, Ref<IRZElementName>* name) {
  if (!name) return E_POINTER;
  return Guard([&] {
    const name_list& names = Item().*list;
    // With no names the answer is S_FALSE and the caller's pointer is not written.
    return names.empty() ? S_FALSE : Give(name, Make<RZElementName>(names.front()));
  });
}

HRESULT RZDirectionPoint::PutAll(NameList list, ObjectArray* names) {
  if (!names) return E_UNEXPECTED;
  return Guard([&] { Item().*list = ReadElementNames(*names, Item().position.route()); });
}

HRESULT RZDirectionPoint::GetAll(NameList list, Ref<ObjectArray>* names) {
  return Guard([&] { return Give(names, CreateElementNameArray(Item().*list)); });
}

HRESULT RZDirectionPoint::put_ExitName(IRZElementName* name) {
  return Guard([&] {
    Item().exit_name = RecordOf(name);
    exit_name_set_ = true;
  });
}

HRESULT RZDirectionPoint::get_ExitName(Ref<IRZElementName>* name) {
  if (!name) return E_POINTER;
  return Guard([&] {
    const name_record& exit = Item().exit_name;
    // The flag tells an empty name that the component has put, which is given back as an object,
    // from an exit name that was never there, which gives S_FALSE.
    return !exit_name_set_ && IsNameEmpty(exit) ? S_FALSE : Give(name, Make<RZElementName>(exit));
  });
}

HRESULT RZDirectionPoint::get_Azimuth(double* azimuth) {
  return Guard([&] { return GiveOptional(azimuth, Item().azimuth); });
}

HRESULT RZDirectionPoint::get_ArrivalTime(CivilTime* time, double* utc_offset) {
  return Guard([&] {
    const DirectionItem& item = Item();
    // An arrival time of 0 stands for none.
    const auto utc = item.arrival_time == 0 ? std::nullopt : std::optional(item.arrival_time);
    return GiveLocalTime(utc, item.arrival_utc_offset, time, utc_offset);
  });
}

HRESULT RZDirectionPoint::IsAtJunction() {
  // The answer lies in the success code, so a caller must compare with S_OK; a test for success
  // alone passes for both.
  return Guard([&] { return Item().position.is_junction() ? S_OK : S_FALSE; });
}

}  // namespace kovu::DirectionsX
