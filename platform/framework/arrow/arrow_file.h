#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/files.h"

// Tables in Arrow's random-access file format: a schema, record batches and a footer that locates them, so that any
// batch can be read alone. Only non-nullable columns of the types below are written or read; that is all the path-cost
// and OD tables hold. Failures throw HrException(E_FAIL) with a sentence that names the file.
namespace org::apache::arrow::flatbuf {
struct Schema;
struct Footer;
struct RecordBatch;
struct Buffer;
}  // namespace org::apache::arrow::flatbuf

namespace kovu {

enum class ArrowType { kUInt32, kInt32, kFloat64 };

struct ArrowField {
  std::string name;
  ArrowType type;
  friend bool operator==(const ArrowField&, const ArrowField&) = default;
};

/// Key and value pairs, in the order written.
using ArrowMetadata = std::vector<std::pair<std::string, std::string>>;

struct ArrowSchema {
  std::vector<ArrowField> fields;
  ArrowMetadata metadata;  ///< The schema's own pairs.

  /// -1 when no field has the name, which is compared exactly.
  int FieldIndex(std::string_view name) const;
};

/// The values of one column of a batch, borrowed for the write.
using ArrowColumnView = std::variant<std::span<const uint32_t>, std::span<const int32_t>, std::span<const double>>;

/// Writes one file: the schema when made, a batch at each `WriteBatch`, and the footer at `Close`. The file is written
/// beside an existing one of that name and takes its place at `Close`; a writer destroyed before, or a `Close` that
/// fails, leaves the old file as it was and nothing of the new one.
class ArrowFileWriter {
 public:
  /// `file_metadata` goes into the footer and into the schema message, as the format asks.
  ArrowFileWriter(std::filesystem::path path, ArrowSchema schema, ArrowMetadata file_metadata = {});
  ArrowFileWriter(const ArrowFileWriter&) = delete;
  ArrowFileWriter& operator=(const ArrowFileWriter&) = delete;
  ~ArrowFileWriter();

  /// One column per field, in schema order, of the field's type and all of one length.
  void WriteBatch(std::span<const ArrowColumnView> columns);
  /// Finish, then Commit.
  void Close();
  /// Writes the footer and puts the whole file on the disk, without its taking the place of the old one yet, so that
  /// several files can be known whole before any of them does. Nothing more can be written to it.
  void Finish();
  /// Puts the finished file in the place of the old one.
  void Commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Block {
    int64_t offset;
    int32_t metadata_length;
    int64_t body_length;
  };
  void WriteMessage(std::string_view metadata, std::string_view body, int64_t body_length);
  /// Drops the draft, and throws an error that names the file.
  [[noreturn]] void GiveUp(const HrException& refused);
  void Write(std::string_view bytes);

  std::filesystem::path path_;
  ArrowSchema schema_;
  ArrowMetadata file_metadata_;
  std::optional<FileReplacement> file_;
  int64_t offset_ = 0;
  std::vector<Block> batches_;
  bool finished_ = false;
  bool closed_ = false;
};

/// The columns of one record batch, copied out of the file.
class ArrowBatch {
 public:
  using Column = std::variant<std::vector<uint32_t>, std::vector<int32_t>, std::vector<double>>;

  ArrowBatch(const ArrowSchema& schema, int64_t rows, std::vector<Column> columns);
  int64_t rows() const { return rows_; }
  /// Throws when the schema has no such field or when its type is not T.
  template <class T>
  const std::vector<T>& Values(std::string_view name) const {
    return std::get<std::vector<T>>(Find(name, TypeOf<T>()));
  }

 private:
  template <class T>
  static constexpr ArrowType TypeOf() {
    if constexpr (std::is_same_v<T, uint32_t>) return ArrowType::kUInt32;
    if constexpr (std::is_same_v<T, int32_t>) return ArrowType::kInt32;
    return ArrowType::kFloat64;
  }
  const Column& Find(std::string_view name, ArrowType type) const;

  const ArrowSchema* schema_;
  int64_t rows_;
  std::vector<Column> columns_;
};

/// Opens a file that any conforming writer made, and checks its structure before anything is read: a batch whose
/// messages or buffers leave the file, or disagree with the schema, is refused rather than read.
class ArrowFileReader {
 public:
  explicit ArrowFileReader(const std::filesystem::path& path);
  ArrowFileReader(const ArrowFileReader&) = delete;
  ArrowFileReader& operator=(const ArrowFileReader&) = delete;
  ~ArrowFileReader();

  const ArrowSchema& schema() const { return schema_; }
  /// The footer's pairs.
  const ArrowMetadata& file_metadata() const { return file_metadata_; }
  size_t BatchCount() const { return batches_.size(); }
  ArrowBatch ReadBatch(size_t index) const;

 private:
  struct Block {
    int64_t offset;
    int64_t metadata_length;
    int64_t body_length;
  };
  /// The file's bytes, let go of however the reader ends: also when it refuses the file as it opens.
  struct Mapping {
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();
    void* data = nullptr;
    size_t size = 0;
  };
  std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(mapping_.data), mapping_.size}; }
  [[noreturn]] void Refuse(std::string_view why) const;
  void MapFile();
  /// Where the footer starts, once the file's magic and the footer's length are checked.
  size_t FooterStart() const;
  void ReadFields(const org::apache::arrow::flatbuf::Schema& schema);
  void ReadBlocks(const org::apache::arrow::flatbuf::Footer& footer, size_t footer_start);
  /// The record batch of the block's message, checked against the block.
  const org::apache::arrow::flatbuf::RecordBatch& VerifiedBatch(const Block& block) const;
  /// A copy of a column's values, once they are checked to lie within the block's body.
  ArrowBatch::Column ReadColumn(const Block& block, const org::apache::arrow::flatbuf::Buffer& values, ArrowType type,
                                int64_t rows) const;

  std::filesystem::path path_;
  Mapping mapping_;
  ArrowSchema schema_;
  ArrowMetadata file_metadata_;
  std::vector<Block> batches_;
};

}  // namespace kovu
