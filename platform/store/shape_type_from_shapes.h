#pragma once

#include "platform/store/table.h"

namespace kovu {

/// A table of a store that may declare no shape type, as a GeoJSON file or a GeoPackage column that takes any
/// geometry, so that the first shape decides the type.
class ShapeTypeFromShapes {
 public:
  virtual ~ShapeTypeFromShapes() = default;
  /// False where the table holds no shape: its shape type is then points only because it must have one.
  virtual bool FoundShapeType() const = 0;
};

/// False for a feature class whose store declares no shape type and that holds no shape to tell it.
inline bool KnowsShapeType(const Table& table) {
  const auto* from_shapes = dynamic_cast<const ShapeTypeFromShapes*>(&table);
  return !from_shapes || from_shapes->FoundShapeType();
}

}  // namespace kovu
