/*
 * Answers the traversal result element interface from values held in the object itself, so no row
 * is needed once it is built. All the values come in through the constructor; the source, its
 * object ID and the two positions can be replaced later, while the row's own object ID and the
 * element type have no setter.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/result.h"

namespace kovu::DirectionsX {

/// A copy of what identifies one row of a traversal result, for directions that outlive the result.
class RZDirectionsXResultElement final : public Implements<Unknown, IRZTraversalResultElement> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"RZDirectionsXResultElement"};

  // Whatever a caller leaves out keeps its default: -1 for each ID, 0 for both positions, and a
  // junction as the type.
  struct Values {
    ElementType type = ElementType::kJunction;
    int32_t object_id = -1;
    int32_t source_id = -1;
    int32_t source_oid = -1;
    double from_position = 0;
    double to_position = 0;
  };

  explicit RZDirectionsXResultElement(const Values& values) : values_(values) {}

  HRESULT get_OID(int32_t* oid) override { return Give(oid, values_.object_id); }
  HRESULT get_ElementType(ElementType* type) override { return Give(type, values_.type); }
  // The setters work on this object's copy, so nothing is written back to a row of the result.
  HRESULT put_SourceID(int32_t source_id) override { return Keep(values_.source_id, source_id); }
  HRESULT get_SourceID(int32_t* source_id) override { return Give(source_id, values_.source_id); }
  HRESULT put_SourceOID(int32_t source_oid) override { return Keep(values_.source_oid, source_oid); }
  HRESULT get_SourceOID(int32_t* source_oid) override { return Give(source_oid, values_.source_oid); }
  HRESULT put_FromPosition(double position) override { return Keep(values_.from_position, position); }
  HRESULT get_FromPosition(double* position) override { return Give(position, values_.from_position); }
  HRESULT put_ToPosition(double position) override { return Keep(values_.to_position, position); }
  HRESULT get_ToPosition(double* position) override { return Give(position, values_.to_position); }

 private:
  Values values_;
};

}  // namespace kovu::DirectionsX
