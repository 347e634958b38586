/*
 * Adapts input shapes and texts to a field; CopyOfType yields a copy, which FitOrdinates can
 * change in place without touching the input.
 */
#include "travexor/context/loaded_values.h"

#include "platform/com/calls.h"

namespace kovu {

Ref<Geometry> FirstPointOf(Geometry* shape) {
  if (!shape || shape->IsPoint()) return shape;
  if (shape->Type() != GeometryType::kMultipoint || shape->IsEmpty()) return nullptr;
  Ref<Geometry> point = shape->NewLike(GeometryType::kPoint);
  point->SetPosition(shape->FromPoint());
  return point;
}

Ref<Geometry> CopyOfType(Geometry* shape, GeometryType type) {
  const Ref<Geometry> fitting = type == GeometryType::kPoint ? FirstPointOf(shape) : Ref<Geometry>(shape);
  return fitting && fitting->Type() == type ? fitting->Copy() : nullptr;
}

void FitOrdinates(Geometry& shape, const GeometryDef& field, double missing_z) {
  if (!field.has_m) shape.SetHasM(false);
  // Asks HasZ before SetHasZ below changes the answer; otherwise a point without Z would never get
  // `missing_z`.
  if (field.has_z && !shape.HasZ() && shape.IsPoint()) shape.SetConstantZ(missing_z);
  shape.SetHasZ(field.has_z);
}

Variant CutToLength(Variant value, const Field& field) {
  // A length of 0 sets no limit; with a length of 4, "Avenue" becomes "Aven".
  const bool too_long = field.type == FieldType::kString && field.length > 0 && std::ssize(value.Text()) > field.length;
  return too_long ? Variant(value.Text().substr(0, field.length)) : std::move(value);
}

bool TrySet(Row& row, int field, Variant value) {
  return Succeeded(Guard([&] { row.Set(field, std::move(value)); }));
}

}  // namespace kovu
