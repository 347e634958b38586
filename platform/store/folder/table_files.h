#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/text.h"
#include "platform/store/memory/in_memory_class_base.h"

// Shapefiles and dBASE tables as whole files. `file` is the ".shp", or the ".dbf" of a plain table.

namespace kovu::folder {

/// Fills an empty table. Its fields are "FID" and "Shape" ("OID" for a plain table) and then the file's; a row's ID is
/// its record's number, counted from 0.
void ReadTableFiles(const std::filesystem::path& file, InMemoryClassBase& table);
/// Writes new files beside the old ones and then puts them in their place.
void WriteTableFiles(const std::filesystem::path& file, Table& table);
void RemoveTableFiles(const std::filesystem::path& file);

/// Fields under names that no two share, whatever their case: each its own, or else at most `stem_length` of its
/// characters and "_1", "_2" ..., the first that no earlier field has. A file may repeat a name many times.
class RenamedFields {
 public:
  /// Fields that keep their names, such as the ID and the shape.
  explicit RenamedFields(std::vector<Field> fields);
  void Append(Field field, size_t stem_length = std::wstring::npos);
  std::vector<Field> Take() && { return std::move(fields_); }

 private:
  std::vector<Field> fields_;
  NoCaseSet taken_;
  /// By stem: the copies below this number are all taken.
  NoCaseMap<int> next_copy_;
};

/// Whether these files can hold the field; CheckFolderField throws for one that they cannot.
bool FitsFolder(const Field& field);
void CheckFolderField(const Field& field);

/// The file of the same name with another extension, in the case of the first one's.
std::filesystem::path SisterFile(const std::filesystem::path& file, std::string_view extension);

}  // namespace kovu::folder
