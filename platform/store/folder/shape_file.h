#pragma once

#include <memory>

#include "platform/store/field.h"
#include "platform/store/folder/file_hooks.h"

namespace kovu::folder {

/// An open ".shp" with its ".shx". Where there is Z the format also has room for M, which then reads as M-aware only if
/// the first shape has measures.
class ShapeFile {
 public:
  /// Opens it for reading.
  ShapeFile(const std::filesystem::path& file, FileHooks& hooks, Ref<SpatialReference> reference);
  /// Creates it.
  ShapeFile(const std::filesystem::path& file, FileHooks& hooks, GeometryDef def);

  const GeometryDef& Def() const { return def_; }
  int Count() const { return handle_->nRecords; }
  /// Null for a record without a shape.
  Ref<Geometry> Read(int record) const;
  void Append(const Geometry* shape);

 private:
  FileHooks& hooks_;
  GeometryDef def_;
  std::unique_ptr<SHPInfo, decltype(&SHPClose)> handle_;
};

}  // namespace kovu::folder
