#pragma once

#include <memory>
#include <vector>

#include "platform/store/folder/file_hooks.h"
#include "platform/store/table.h"

namespace kovu::folder {

class CodePage;

/// An open ".dbf". It is written in UTF-8. It is read in the code page that its ".cpg" names, or else its header,
/// where text that is valid UTF-8 stays UTF-8; without either, text that is not valid UTF-8 reads as Latin-1. An empty
/// text is null there, and a date has no time of day.
class DbaseFile {
 public:
  /// Writes every field of the table but its ID and shape. Columns are made wide enough for their values.
  static void Write(const std::filesystem::path& file, FileHooks& hooks, Table& table);

  DbaseFile(const std::filesystem::path& file, FileHooks& hooks);
  ~DbaseFile();

  const std::vector<Field>& GetFields() const { return fields_; }
  int Count() const { return DBFGetRecordCount(handle_.get()); }
  bool IsDeleted(int record) const { return DBFIsRecordDeleted(handle_.get(), record); }
  Variant Read(int record, int column) const;

 private:
  FileHooks& hooks_;
  std::unique_ptr<DBFInfo, decltype(&DBFClose)> handle_;
  /// Null for UTF-8.
  std::unique_ptr<CodePage> code_page_;
  /// The file says that it is in UTF-8.
  bool utf8_ = false;
  std::vector<Field> fields_;
};

}  // namespace kovu::folder
