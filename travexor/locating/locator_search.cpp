// The locator's way from inputs to locations, and back.

#include <exception>

#include "platform/geometry/projection.h"
#include "travexor/locating/location_ranges.h"
#include "travexor/locating/locator.h"
#include "travexor/locating/messages.h"
#include "travexor/locating/snap_source.h"
#include "travexor/locating/source_geometry.h"

namespace kovu {
namespace {

/// After a first round with no tolerance at all, the second has this share of the maximum.
constexpr double kSecondRoundShare = 1.0 / 128;

// The location is an empty object and not null, so code after Search can use result->location
// without a test. Inside Search a null location is what tells that an agent found nothing.
LocateResult Unlocated() { return {.location = Make<RZLocation>()}; }

// The flag is set on the empty object, so a call whose agents find nothing still hands back ranges
// marked as located.
Ref<RZLocationRanges> NewLocatedRanges() {
  auto ranges = Make<RZLocationRanges>();
  ranges->put_Located(true);
  return ranges;
}

}  // namespace

bool RZLocator::UsesZ() const {
  return network_ && network_->schema().elevation_model == ElevationModel::kZCoordinates;
}

// Works on a copy, so the caller's geometry keeps its own reference. Null covers whatever cannot
// be searched: a null or empty shape, a locator without tolerances, or a projection that throws,
// which Guard turns into a failed HRESULT. Once a caller has a shape from here, tolerances_ is
// known to be set.
Ref<Geometry> RZLocator::ProjectToNetwork(const Geometry* shape) const {
  if (!shape || shape->IsEmpty() || !tolerances_) return nullptr;
  const Ref<Geometry> copy = shape->Copy();
  // The mark of a missing height must not be converted like one.
  if (copy->IsPoint() && copy->Position().z == NoZValue(*tolerances_->Reference())) copy->SetHasZ(false);
  return Succeeded(Guard([&] { copy->Project(tolerances_->Reference()); })) ? copy : nullptr;
}

// Agents get null when restricted elements are not excluded, so the setting also reaches those
// that were given a navigator before. This has to run before Search, which does not pass the
// navigator itself.
void RZLocator::HandNavigatorToAgents() const {
  for (const Ref<IRZLocatorAgent>& agent : agents_) {
    if (const auto searcher = As<IRZLocatorFeatureAgentDefinitionImpl>(agent)) {
      Check(searcher->putref_Navigator(exclude_restricted_ ? navigator_.get() : nullptr));
    }
  }
}

// Gives the tolerance of the next round, or -1 once the maximum has been used. With a maximum of
// 5000, a start at 0 goes on to 39.0625, 78.125 and so on up to 5000, while a start at 50 doubles
// up to 3200 and is then capped at 5000.
double RZLocator::NextTolerance(double tolerance) const {
  if (tolerance < 0 || !(tolerance < max_snap_tolerance_map_)) return -1;
  return tolerance == 0 ? max_snap_tolerance_map_ * kSecondRoundShare
                        : std::min(2 * tolerance, max_snap_tolerance_map_);
}

// Widens the tolerance round by round and stops after the first round in which an agent locates
// the input. The nearest answer of that round wins; on equal distances the agent asked earlier
// keeps its place, because the comparison is strict. An unknown curb approach gives an unlocated
// result, not an error.
LocateResult RZLocator::Search(CurbApproach curb_approach, const Question& ask) const {
  if (!IsKnownCurbApproach(curb_approach)) return Unlocated();
  LocateResult best;
  double nearest_rejected = best.nearest_rejected;
  double tolerance = snap_tolerance_map_;
  do {
    for (const Ref<IRZLocatorAgent>& agent : agents_) {
      LocateResult answer;
      Check(ask(*agent, tolerance, &answer));
      // Answers without a location count here too, since an agent may have rejected a near feature
      // and found no other. The minimum spans all rounds, not just the last.
      nearest_rejected = std::min(nearest_rejected, answer.nearest_rejected);
      if (answer.location && answer.distance >= 0 && (!best.location || answer.distance < best.distance))
        best = std::move(answer);
      if (best.distance == 0) break;
    }
    tolerance = NextTolerance(tolerance);
  } while (!best.location && tolerance >= 0);

  if (!best.location) return Unlocated();
  // A best distance of 12 with a rejection at 8 counts as displaced; with the nearest rejection at
  // 12 or beyond it does not.
  best.not_displaced = best.distance <= nearest_rejected;
  return best;
}

HRESULT RZLocator::LocateEx(Geometry* point, CurbApproach curb_approach, LocateResult* result) {
  return Guard([&] {
    Out(result) = Unlocated();
    const Ref<Geometry> projected = ProjectToNetwork(point);
    if (!projected) return S_FALSE;
    // These changes go to the caller's own point. They follow the projection, so the copy that the
    // agents search with is not affected.
    if (!UsesZ()) {
      point->SetHasZ(false);
    } else if (!point->HasZ()) {
      point->SetConstantZ(NoZValue(*tolerances_->Reference()));
    }

    HandNavigatorToAgents();
    *result = Search(curb_approach, [&](IRZLocatorAgent& agent, double tolerance, LocateResult* answer) {
      return agent.LocateEx(projected, tolerance, curb_approach, answer);
    });
    // An unlocated result carries no point, and the projection below needs an object to work on.
    if (!result->point) result->point = Make<Geometry>(GeometryType::kPoint);
    // A point that has no place in the output system stays in that of the network.
    Guard([&] { result->point->Project(output_reference_); });
    return S_OK;
  });
}

HRESULT RZLocator::LocateRowEx(Row* row, CurbApproach curb_approach, LocateResult* result) {
  return Guard([&] {
    Out(result) = {};
    // Thrown after the output has been reset, so a null row also leaves an empty result behind.
    // Guard turns the exception into the HRESULT.
    if (!row) throw HrException(E_POINTER);
    HandNavigatorToAgents();
    *result = Search(curb_approach, [&](IRZLocatorAgent& agent, double tolerance, LocateResult* answer) {
      return agent.LocateRowEx(row, tolerance, curb_approach, answer);
    });
    result->point.reset();
  });
}

// Agents that can search by bearing get the fix and the navigator; the others fall back to the
// row. Without a navigator the whole call becomes a plain row search, and the location is not
// moved on for latency.
HRESULT RZLocator::LocateGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator, CurbApproach curb_approach,
                                  LocateResult* result) {
  return Guard([&] {
    Out(result) = {};
    const Ref<Row> row = Get(point, &IRZGPSPoint::get_Row);
    if (!navigator) return LocateRowEx(row, curb_approach, result);

    *result = Search(curb_approach, [&](IRZLocatorAgent& agent, double tolerance, LocateResult* answer) {
      const auto by_bearing = As<IRZNavigateLocatorAgent>(&agent);
      return by_bearing ? by_bearing->LocateGPSPoint(point, navigator, tolerance, curb_approach, answer)
                        : agent.LocateRowEx(row, tolerance, curb_approach, answer);
    });
    result->point.reset();
    // A location that cannot be moved on stays where the fix was.
    if (const Variant latency = Get(point, &IRZGPSPoint::get_NavLatency);
        latency.IsNumber() && result->direction != EdgeDirection::kNone) {
      // The latency serves as the distance to travel. Moving on needs one settled direction, so a
      // location with kNone, or a latency that is no number, is left alone.
      navigator->NavigateLocation(result->location, result->direction, curb_approach, latency.ToDouble(),
                                  &result->distance_moved);
    }
    return S_OK;
  });
}

HRESULT RZLocator::LocateRanges(Geometry* line_or_polygon, Ref<IRZLocationRanges>* ranges) {
  if (!line_or_polygon || !ranges) return E_POINTER;
  return Guard([&] {
    const Ref<RZLocationRanges> all = NewLocatedRanges();
    const Ref<Geometry> projected = ProjectToNetwork(line_or_polygon);
    for (const Ref<IRZLocatorAgent>& agent : agents_) {
      // A shape that could not be projected is shown to no agent; the caller then gets empty
      // ranges and S_FALSE.
      if (const auto found = projected ? Get(agent, &IRZLocatorAgent::LocateRanges, projected) : nullptr)
        all->Merge(*found);
    }
    *ranges = all;
    return projected ? S_OK : S_FALSE;
  });
}

// Ranges stored in location fields take precedence: the first agent that yields them ends the
// call, and what the shape agents merged before it is dropped. Otherwise the merged ranges of the
// shape agents are the answer.
HRESULT RZLocator::LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) {
  if (!row || !ranges) return E_POINTER;
  return Guard([&] {
    const Ref<RZLocationRanges> all = NewLocatedRanges();
    bool shape_located = false;
    std::exception_ptr unreadable;
    for (const Ref<IRZLocatorAgent>& agent : agents_) {
      if (!Is<IRZLocatorLocationFieldsAgentDefinition>(agent)) {
        if (const auto found = Get(agent, &IRZLocatorAgent::LocateRowRanges, row)) {
          all->Merge(*found);
          shape_located = true;
        }
        continue;
      }
      try {
        if (const auto stored = Get(agent, &IRZLocatorAgent::LocateRowRanges, row)) return Give(ranges, stored);
      } catch (const HrException&) {
        // The first failure is the one kept for rethrowing; later agents are still asked, as one
        // of them may have readable ranges.
        if (!unreadable) unreadable = std::current_exception();
      }
    }
    // Stored ranges that cannot be read give way to those of the row's shape. Where no agent located the shape,
    // passing them over would make a barrier on nothing.
    if (unreadable && !shape_located) std::rethrow_exception(unreadable);
    return Give(ranges, all);
  });
}

// The order of the agents decides: the first that succeeds with a shape answers, and one that
// fails is passed over without an error.
Ref<Geometry> RZLocator::AskAgents(ShapeQuery query, IRZLocation* location) const {
  for (const Ref<IRZLocatorAgent>& agent : agents_) {
    if (Ref<Geometry> answer; Succeeded((agent.get()->*query)(location, &answer)) && answer) return answer;
  }
  return nullptr;
}

HRESULT RZLocator::QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) {
  return QueryLocationPointWithOffset(location, 0, Units::kUnknown, point);
}

HRESULT RZLocator::QueryLocationPointWithOffset(IRZLocation* location, double offset, Units units,
                                                Ref<Geometry>* point) {
  if (!location || !point) return E_POINTER;
  return Guard([&] {
    const NetworkLocation place = LocationValueOf(location);
    if (!place.IsLocated()) return;
    // Stays 0 for an offset that is not positive, and wherever heights are used. The agents are
    // then asked for the point itself and not for the edge's shape.
    const double sideways = tolerances_ && !UsesZ() ? tolerances_->ConvertTolerance(offset, units) : 0;
    Ref<Geometry> found =
        AskAgents(sideways > 0 ? &IRZLocatorAgent::QueryLocationShape : &IRZLocatorAgent::QueryLocationPoint, location);
    if (!found || found->IsEmpty()) return;
    if (found->IsPolyline()) {
      // Positive is to the right of the line, so an offset of 10 becomes 10 for a right-hand
      // location and -10 for any other side.
      const double rightwards = place.side == SideOfEdge::kRight ? sideways : -sideways;
      found = MakePoint(OffsetPointAt(found->Curve(), place.position, rightwards), found->GetSpatialReference());
    }
    // Comes after the offset, which is measured in the units of the network. Unlike in LocateEx, a
    // failed projection here fails the call.
    found->Project(output_reference_);
    *point = found;
  });
}

HRESULT RZLocator::QueryLocationAddress(IRZLocation* location, IUnknown* geocoder, std::wstring* address) {
  return Guard([&] {
    Out(address).clear();
    const NetworkLocation place = LocationValueOf(location);
    // Tested before the geocoder, so an unlocated location gets its text even when the geocoder is
    // null.
    if (!place.IsLocated()) return Give(address, Message::UnlocatedAddress.text);
    if (!geocoder) return E_POINTER;
    *address = Message::UnknownAddress.text;
    RequireBound(network_);
    network_->schema().Source(place.source_id);
    return S_OK;
  });
}

HRESULT RZLocator::LocateAddress(std::wstring_view, IUnknown*, Ref<IRZLocation>* location) {
  return Guard([&] {
    Out(location) = nullptr;
    throw HrException(E_FAIL, L"An address cannot be located without a geocoder.");
  });
}

}  // namespace kovu
