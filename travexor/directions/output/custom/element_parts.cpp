/*
 * Makes the objects that a component gets for the turns, side streets and landmarks at an element
 * of a lent route. Side streets and landmarks carry a copy of their record, while a turn keeps its
 * index and looks itself up in the route at each use. Names and bearings that are not yet loaded
 * are read through the loan's data access into the copies.
 */
#include "travexor/directions/output/custom/element_parts.h"

namespace kovu::DirectionsX {
namespace {

// -1 stands for an unknown side, as the interfaces have no other way to leave it out.
int32_t SideCode(std::optional<side_of_travel> side) { return side ? static_cast<int32_t>(*side) : -1; }

/// Completes a copy of its record, so that looking at a side street changes nothing in the route.
class RZAdjacentEdge final : public Implements<WithNames<RoutePart>, IRZAdjacentEdge> {
 public:
  static constexpr ClassInfo kClass{Guid("{683D926D-EEF7-42F6-B65D-5646AA467697}"), L"RZAdjacentEdge",
                                    ErrorSource::kNone};

  // Takes the junction's entry, not one of the side street, which is not itself an element of the
  // route.
  RZAdjacentEdge(RouteEntry junction, adjacency edge) : Implements(std::move(junction)), edge_(std::move(edge)) {}

  // True when the positions rise, as from 0 to 1; false from 1 to 0, and also when both are equal.
  bool IsAlong() override { return edge_.to_position > edge_.from_position; }
  // This getter and the plain ones below read the copy without At(), so they still answer after
  // the route has been taken back.
  HRESULT get_ClassCode(int32_t* code) override { return Give(code, edge_.type); }
  HRESULT get_Length(double* length) override { return Give(length, edge_.length); }
  HRESULT get_ElementID(int64_t* id) override { return Give(id, edge_.eid); }
  HRESULT get_SourceID(int32_t* id) override { return Give(id, edge_.sid); }
  HRESULT get_SourceOID(int32_t* id) override { return Give(id, edge_.soid); }
  HRESULT get_FromPosition(double* position) override { return Give(position, edge_.from_position); }
  HRESULT get_ToPosition(double* position) override { return Give(position, edge_.to_position); }

  HRESULT get_Bearings(double* start, double* end) override {
    return AnswerBearings(start, end, [&] {
      // Read on request, so listing the side streets of a junction does not load their azimuths.
      entry().loan->data().load_adjacency_azimuth(edge_);
      return edge_.azimuth;
    });
  }

 private:
  const name_list& Names() override {
    // At() throws once the loan is over, before names are loaded for a route that is no longer
    // lent.
    entry().loan->data().load_adjacency_names(At().route(), edge_);
    // The reference is to the member, so it stays valid while WithNames builds its answer from it.
    return edge_.names;
  }

  adjacency edge_;
};

class RZReferenceLandmark final : public Implements<RoutePart, IRZReferenceLandmark> {
 public:
  static constexpr ClassInfo kClass{Guid("{485F772D-A9CE-4C41-A7CB-B85341A4C725}"), L"RZReferenceLandmark",
                                    ErrorSource::kNone};

  RZReferenceLandmark(RouteEntry element, const landmark_item& landmark)
      : Implements(std::move(element)), landmark_(landmark) {}

  HRESULT get_Importance(int32_t* importance) override { return Give(importance, landmark_.importance); }
  HRESULT get_Position(double* position) override { return Give(position, landmark_.position); }
  HRESULT get_Side(int32_t* side) override { return Give(side, SideCode(landmark_.side)); }
  HRESULT get_GuidanceType(int32_t* type) override { return Give(type, landmark_.guidance); }
  // Unlike the values above, the name's texts lie in the route's pool. AnswerName therefore checks
  // the loan first and fails when it has ended.
  HRESULT get_LandmarkName(Ref<IRZElementName>* name) override { return AnswerName(name, landmark_.name); }

 private:
  landmark_item landmark_;
};

class RZSpatialLandmark final : public Implements<RoutePart, IRZSpatialLandmark> {
 public:
  static constexpr ClassInfo kClass{Guid("{F2D7058A-8CBF-46E3-AB84-E186ED1AC76B}"), L"RZSpatialLandmark",
                                    ErrorSource::kNone};

  RZSpatialLandmark(RouteEntry element, const spatial_landmark_item& landmark)
      : Implements(std::move(element)), landmark_(landmark) {}

  HRESULT get_Position(double* position) override { return Give(position, landmark_.position); }
  HRESULT get_Distance(double* meters) override { return Give(meters, landmark_.distance); }
  HRESULT get_Side(int32_t* side) override { return Give(side, SideCode(landmark_.side)); }
  // Fails after the loan, for the same reason as a reference landmark's name; position, distance
  // and side do not.
  HRESULT get_LandmarkName(Ref<IRZElementName>* name) override { return AnswerName(name, landmark_.name); }

 private:
  spatial_landmark_item landmark_;
};

}  // namespace

Ref<ObjectArray> CreateTurnElements(const RouteEntry& junction) {
  const auto turns = Make<ObjectArray>();
  // The entry must stand on a junction. An object gets the index of its turn, so its order in the
  // array is that of the junction's turns.
  for (size_t i = 0; i < junction.at().junction().turns.size(); ++i) turns->push_back(Make<RZTurnElement>(junction, i));
  return turns;
}

Ref<ObjectArray> CreateAdjacentEdges(const RouteEntry& junction) {
  const auto edges = Make<ObjectArray>();
  for (const adjacency& edge : junction.at().junction().adjacencies) {
    // The record is copied here, which lets the object complete its names and azimuth without
    // altering the junction.
    edges->push_back(Make<RZAdjacentEdge>(junction, edge));
  }
  return edges;
}

Ref<IRZReferenceLandmark> CreateReferenceLandmark(const RouteEntry& element, landmark_item landmark) {
  // An empty name is taken as not yet read. The landmark was passed by value, so loading fills
  // this copy and the route's own record stays as it is.
  if (IsNameEmpty(landmark.name)) element.loan->data().load_reference_landmark(landmark);
  return Make<RZReferenceLandmark>(element, landmark);
}

Ref<ObjectArray> CreateSpatialLandmarks(const RouteEntry& element) {
  const auto landmarks = Make<ObjectArray>();
  // Works for junctions and edges alike, since the landmarks belong to their common element. Their
  // names are used as they stand, with no loading here, and an element without landmarks gives an
  // empty array, not null.
  for (const spatial_landmark_item& landmark : element.at().element().spatial_landmarks) {
    landmarks->push_back(Make<RZSpatialLandmark>(element, landmark));
  }
  return landmarks;
}

}  // namespace kovu::DirectionsX
