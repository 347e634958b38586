/*
 * Holds the directions of one route plus a list of stop names that callers append to and read by
 * index. Route behaviour and the base part of saving come from RouteDirections, while this class
 * adds the names to each. The names live in one vector, which a load replaces as a whole.
 */
#pragma once

#include "platform/framework/arrays.h"
#include "travexor/directions/output/objects/arrays.h"
#include "travexor/directions/output/objects/route_directions.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {

/// The directions of one route, with the names of its stops.
class RZStreetDirections final
    : public Implements<RouteDirections<IRZStreetDirections, IRZStreetDirection, RZStreetDirectionArray>,
                        IRZStreetDirectionsImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirections, L"RZStreetDirections"};
  RZStreetDirections() : Implements(kFirstDocumentWithDirections) { Directions(); }

  HRESULT get_StopNameCount(int32_t* count) override { return Give(count, stop_names_.size()); }
  HRESULT get_StopName(int32_t index, std::wstring* name) override;
  HRESULT AddStopName(std::wstring_view name) override;

  /// Filling it does not count as a change.
  bool IsDirty() const override { return false; }
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  // A null array empties the list, so names held before a stream load do not survive it.
  void SetStopNames(const StringArray* names) { stop_names_ = names ? names->Items() : std::vector<std::wstring>(); }

  std::vector<std::wstring> stop_names_;
};

}  // namespace kovu::DirectionsX
