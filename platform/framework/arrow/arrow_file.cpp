/*
 * Writes and reads tables in Arrow's file format, with flatbuffers for the metadata and raw
 * little-endian arrays for the values. The writer appends through Write, which counts offset_;
 * WriteBatch notes where each message went, and Finish turns those notes into the footer. The
 * reader goes the other way: it maps the file, finds the footer from the end, and copies the
 * schema and the batch positions out of it. ReadBatch then checks one message against those and
 * copies its columns.
 */
#include "platform/framework/arrow/arrow_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrow/arrow_format_generated.h"
#include "platform/framework/files.h"

namespace kovu {
namespace fb = org::apache::arrow::flatbuf;

namespace {

constexpr std::string_view kMagic{"ARROW1", 6};
// Stands before the length of each message. WriteMessage and Finish write it, and VerifiedBatch
// refuses a batch that does not start with it.
constexpr uint32_t kContinuation = 0xFFFFFFFF;
/// Every message, and every buffer inside a body, starts at a multiple of this.
constexpr int64_t kAlignment = 8;

// Rounds up to a multiple of 8: 13 gives 20 / 8 * 8 = 16, while 16 stays 16 and 0 stays 0.
int64_t PaddedLength(int64_t length) { return (length + kAlignment - 1) / kAlignment * kAlignment; }

size_t ValueWidth(ArrowType type) { return type == ArrowType::kFloat64 ? 8 : 4; }

std::wstring Describe(const std::filesystem::path& path) { return PathText(path); }

/// Whether a vector's structs lie where their widest member may be read in place. A writer pads them so; the check of
/// a message's layout looks only at where the vector's length lies, which leaves them four bytes off in a damaged one.
template <typename Struct>
bool AlignedStructs(const flatbuffers::Vector<const Struct*>& structs) {
  // The structs follow the vector's four-byte length. With an alignment of 8, a length at address
  // 20 puts them at 24, which passes; a length at 16 puts them at 20, which does not.
  return reinterpret_cast<uintptr_t>(structs.Data()) % alignof(Struct) == 0;
}

// Flatbuffers cannot nest the building of objects, so the strings are finished before their pair,
// and the pairs before the vector. The offset returned means something only within this builder.
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<fb::KeyValue>>> BuildMetadata(
    flatbuffers::FlatBufferBuilder& builder, const ArrowMetadata& metadata) {
  std::vector<flatbuffers::Offset<fb::KeyValue>> pairs;
  for (const auto& [key, value] : metadata) {
    pairs.push_back(fb::CreateKeyValue(builder, builder.CreateString(key), builder.CreateString(value)));
  }
  return builder.CreateVector(pairs);
}

// The type code and the type table must agree, as a reader picks the table's layout by the code.
// Both integer types share the code Int and differ only in the signed flag; ReadFields maps them
// back the same way.
flatbuffers::Offset<fb::Field> BuildField(flatbuffers::FlatBufferBuilder& builder, const ArrowField& field) {
  const auto name = builder.CreateString(field.name);
  fb::Type type_code = fb::Type::Int;
  flatbuffers::Offset<void> type;
  switch (field.type) {
    case ArrowType::kUInt32:
      type = fb::CreateInt(builder, 32, false).Union();
      break;
    case ArrowType::kInt32:
      type = fb::CreateInt(builder, 32, true).Union();
      break;
    case ArrowType::kFloat64:
      type_code = fb::Type::FloatingPoint;
      type = fb::CreateFloatingPoint(builder, fb::Precision::DOUBLE).Union();
      break;
  }
  // Readers of the format refuse a field without its list of children, even an empty one.
  const auto children = builder.CreateVector(std::vector<flatbuffers::Offset<fb::Field>>{});
  return fb::CreateField(builder, name, false, type_code, type, 0, children);
}

// Finish builds the schema again for the footer, because offsets from the constructor's builder do
// not carry over to another. Empty metadata becomes offset 0, which leaves the entry out;
// ReadMetadata turns the absent entry back into an empty list.
flatbuffers::Offset<fb::Schema> BuildSchema(flatbuffers::FlatBufferBuilder& builder, const ArrowSchema& schema) {
  std::vector<flatbuffers::Offset<fb::Field>> fields;
  for (const ArrowField& field : schema.fields) fields.push_back(BuildField(builder, field));
  const auto field_vector = builder.CreateVector(fields);
  const auto metadata = schema.metadata.empty() ? 0 : BuildMetadata(builder, schema.metadata);
  return fb::CreateSchema(builder, fb::Endianness::Little, field_vector, metadata);
}

// The view points into the builder, so it must be used before the builder is changed or destroyed,
// and only after Finish.
std::string_view BytesOf(const flatbuffers::FlatBufferBuilder& builder) {
  return {reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize()};
}

// The values go out exactly as they lie in memory, which is the format's byte order only on a
// little-endian machine; the assertion in PutLittleEndian stops the build on others.
template <class T>
std::string_view BytesOf(std::span<const T> values) {
  return {reinterpret_cast<const char*>(values.data()), values.size_bytes()};
}

template <class T>
void PutLittleEndian(std::string& out, T value) {
  static_assert(std::endian::native == std::endian::little);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies instead of casting the pointer, since the offset need not be aligned for T: the footer's
// length lies at size - 10. The caller must have checked that the whole value lies within the
// bytes.
template <class T>
T LoadAt(std::span<const std::byte> bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Relies on the order of the alternatives in ArrowColumnView: unsigned, signed, double. A change
// of that order, or a new alternative, must be followed here, as the default would take it for a
// double.
ArrowType ColumnType(const ArrowColumnView& column) {
  switch (column.index()) {
    case 0:
      return ArrowType::kUInt32;
    case 1:
      return ArrowType::kInt32;
    default:
      return ArrowType::kFloat64;
  }
}

// A pair without a key or value is kept, with an empty string for the absent part.
ArrowMetadata ReadMetadata(const flatbuffers::Vector<flatbuffers::Offset<fb::KeyValue>>* pairs) {
  ArrowMetadata metadata;
  if (!pairs) return metadata;
  for (const fb::KeyValue* pair : *pairs) {
    metadata.emplace_back(pair->key() ? pair->key()->str() : "", pair->value() ? pair->value()->str() : "");
  }
  return metadata;
}

}  // namespace

// If several fields share the name, the first one is found.
int ArrowSchema::FieldIndex(std::string_view name) const {
  const auto found = std::ranges::find(fields, name, &ArrowField::name);
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

// Writing.

ArrowFileWriter::ArrowFileWriter(std::filesystem::path path, ArrowSchema schema, ArrowMetadata file_metadata)
    : path_(std::move(path)), schema_(std::move(schema)), file_metadata_(std::move(file_metadata)) {
  try {
    file_.emplace(path_);
  } catch (const HrException& refused) {
    throw HrException(E_FAIL,
                      L"The Arrow file " + Describe(path_) + L" cannot be created. " + refused.GetErrorDescription());
  }
  Write(kMagic);
  // The length is given because a plain C string would end at the first zero. Six bytes of magic
  // and these two make 8, so the first message starts aligned.
  Write(std::string_view("\0\0", 2));

  flatbuffers::FlatBufferBuilder builder;
  const auto schema_table = BuildSchema(builder, schema_);
  const auto metadata = file_metadata_.empty() ? 0 : BuildMetadata(builder, file_metadata_);
  builder.Finish(fb::CreateMessage(builder, fb::MetadataVersion::V5, fb::MessageHeader::Schema, schema_table.Union(), 0,
                                   metadata));
  // A schema message has no body. It is not noted in batches_, since the footer carries its own
  // copy of the schema.
  WriteMessage(BytesOf(builder), {}, 0);
}

ArrowFileWriter::~ArrowFileWriter() = default;

// The whole body is gathered in memory before anything is written, so a column refused halfway
// leaves both the file and batches_ as they were. With no columns the batch has zero rows.
void ArrowFileWriter::WriteBatch(std::span<const ArrowColumnView> columns) {
  if (finished_) throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" is already closed.");
  if (columns.size() != schema_.fields.size()) {
    throw HrException(E_INVALIDARG, L"A batch for " + Describe(path_) + L" must have one column for each field.");
  }
  const size_t rows = columns.empty() ? 0 : std::visit([](auto values) { return values.size(); }, columns[0]);

  std::vector<fb::FieldNode> nodes;
  std::vector<fb::Buffer> buffers;
  std::string body;
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t length = std::visit([](auto values) { return values.size(); }, columns[i]);
    if (ColumnType(columns[i]) != schema_.fields[i].type || length != rows) {
      throw HrException(E_INVALIDARG, L"The column " + FromUtf8(schema_.fields[i].name) + L" for " + Describe(path_) +
                                          L" has the wrong type or length.");
    }
    // Each column adds one node and two buffers, validity then values. For three rows of kUInt32
    // and then kFloat64, the values take bytes 0 to 12, padded to 16, and then 16 to 40; the
    // buffers are (0, 0), (0, 12), (16, 0), (16, 24).
    nodes.emplace_back(static_cast<int64_t>(rows), 0);
    // No nulls, so the validity bitmap may be left out.
    buffers.emplace_back(static_cast<int64_t>(body.size()), 0);
    const std::string_view values = std::visit([](auto values) { return BytesOf(values); }, columns[i]);
    // The length recorded is that of the values alone; the padding added below shows only in the
    // next buffer's offset.
    buffers.emplace_back(static_cast<int64_t>(body.size()), static_cast<int64_t>(values.size()));
    body.append(values);
    body.resize(PaddedLength(static_cast<int64_t>(body.size())), '\0');
  }

  flatbuffers::FlatBufferBuilder builder;
  const auto batch = fb::CreateRecordBatch(builder, static_cast<int64_t>(rows), builder.CreateVectorOfStructs(nodes),
                                           builder.CreateVectorOfStructs(buffers));
  builder.Finish(fb::CreateMessage(builder, fb::MetadataVersion::V5, fb::MessageHeader::RecordBatch, batch.Union(),
                                   static_cast<int64_t>(body.size())));
  // Taken before the write, since WriteMessage moves offset_ on. What was written less the body is
  // the metadata's length, which thus counts the 8-byte prefix and the padding, as ReadBatch
  // expects of a block.
  const int64_t start = offset_;
  WriteMessage(BytesOf(builder), body, static_cast<int64_t>(body.size()));
  batches_.push_back({start, static_cast<int32_t>(offset_ - start - static_cast<int64_t>(body.size())),
                      static_cast<int64_t>(body.size())});
}

void ArrowFileWriter::Close() {
  Finish();
  Commit();
}

// A second call does nothing, so Close and Commit may follow an explicit Finish. The end-of-stream
// mark, a continuation with length zero, comes after the last batch and before the footer.
void ArrowFileWriter::Finish() {
  if (finished_) return;
  std::string end_of_stream;
  PutLittleEndian(end_of_stream, kContinuation);
  PutLittleEndian(end_of_stream, int32_t{0});
  Write(end_of_stream);

  flatbuffers::FlatBufferBuilder builder;
  const auto schema_table = BuildSchema(builder, schema_);
  std::vector<fb::Block> blocks;
  for (const Block& block : batches_) blocks.emplace_back(block.offset, block.metadata_length, block.body_length);
  const auto dictionaries = builder.CreateVectorOfStructs(std::vector<fb::Block>{});
  const auto batches = builder.CreateVectorOfStructs(blocks);
  const auto metadata = file_metadata_.empty() ? 0 : BuildMetadata(builder, file_metadata_);
  builder.Finish(fb::CreateFooter(builder, fb::MetadataVersion::V5, schema_table, dictionaries, batches, metadata));
  Write(BytesOf(builder));

  std::string trailer;
  // The length and the magic make the last 10 bytes of the file, from which FooterStart works its
  // way back to the footer.
  PutLittleEndian(trailer, static_cast<int32_t>(builder.GetSize()));
  trailer.append(kMagic);
  Write(trailer);
  try {
    file_->Flush();
  } catch (const HrException& refused) {
    GiveUp(refused);
  }
  // Set only once the flush has succeeded. From then on WriteBatch refuses, as a batch written now
  // would land behind the footer.
  finished_ = true;
}

// Finishes the file first if that has not been done, so that a file without a footer does not
// replace the old one. Repeating it after a success does nothing.
void ArrowFileWriter::Commit() {
  if (closed_) return;
  Finish();
  try {
    file_->Commit();
  } catch (const HrException& refused) {
    GiveUp(refused);
  }
  closed_ = true;
}

void ArrowFileWriter::GiveUp(const HrException& refused) {
  // With file_ empty, any later Write throws instead of going to a dropped draft.
  file_.reset();
  throw HrException(E_FAIL,
                    L"The Arrow file " + Describe(path_) + L" cannot be written. " + refused.GetErrorDescription());
}

void ArrowFileWriter::WriteMessage(std::string_view metadata, std::string_view body, int64_t body_length) {
  // The metadata's length counts its padding, so that the body after it starts aligned.
  const int64_t padded = PaddedLength(static_cast<int64_t>(metadata.size()) + 8) - 8;
  std::string prefix;
  PutLittleEndian(prefix, kContinuation);
  PutLittleEndian(prefix, static_cast<int32_t>(padded));
  Write(prefix);
  Write(metadata);
  Write(std::string(padded - static_cast<int64_t>(metadata.size()), '\0'));
  Write(body.substr(0, static_cast<size_t>(body_length)));
}

void ArrowFileWriter::Write(std::string_view bytes) {
  if (!file_) throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" cannot be written.");
  std::ostream& out = file_->out();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Each write is checked, so the system's error is that of this one.
  if (!out) {
    throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" cannot be written: " +
                                  FromUtf8(std::generic_category().message(errno)) + L".");
  }
  // Moves on only after a write that succeeded. Block offsets come from this count, so every byte
  // of the file must go through here.
  offset_ += static_cast<int64_t>(bytes.size());
}

// Reading.

ArrowBatch::ArrowBatch(const ArrowSchema& schema, int64_t rows, std::vector<Column> columns)
    : schema_(&schema), rows_(rows), columns_(std::move(columns)) {}

// Columns lie in the order of the schema's fields, so one index serves both. The type check makes
// the std::get in Values sure to find its alternative. The schema is borrowed: for a batch from
// ReadBatch it is the reader's, so the batch must not be used after the reader is gone.
const ArrowBatch::Column& ArrowBatch::Find(std::string_view name, ArrowType type) const {
  const int index = schema_->FieldIndex(name);
  if (index < 0) throw HrException(E_INVALIDARG, L"The Arrow table has no field " + FromUtf8(name) + L".");
  if (schema_->fields[index].type != type) {
    throw HrException(E_INVALIDARG, L"The field " + FromUtf8(name) + L" of the Arrow table has another type.");
  }
  return columns_[index];
}

// The order matters: the mapping gives the bytes, FooterStart proves the footer's range, and the
// verifier must pass before any table is followed. What the reader keeps is copied into members,
// as the footer's copy ends with the constructor.
ArrowFileReader::ArrowFileReader(const std::filesystem::path& path) : path_(path) {
  MapFile();
  const std::span<const std::byte> bytes = Bytes();
  const size_t footer_start = FooterStart();
  // The same length FooterStart read, worked out from its result: the footer ends 10 bytes before
  // the end of the file.
  const auto footer_length = static_cast<int32_t>(mapping_.size - 10 - footer_start);
  // Its tables are read in place, which needs the alignment of their widest values; the file need not give the footer
  // that, as its length alone fixes where it starts.
  std::vector<uint64_t> footer_copy((static_cast<size_t>(footer_length) + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  std::memcpy(footer_copy.data(), bytes.data() + footer_start, static_cast<size_t>(footer_length));
  const auto* footer_bytes = reinterpret_cast<const uint8_t*>(footer_copy.data());
  flatbuffers::Verifier footer_check(footer_bytes, static_cast<size_t>(footer_length));
  if (!footer_check.VerifyBuffer<fb::Footer>(nullptr)) Refuse("its footer is damaged");
  const fb::Footer* footer = flatbuffers::GetRoot<fb::Footer>(footer_bytes);
  if (footer->version() < fb::MetadataVersion::V4) Refuse("it has an old metadata version");
  const fb::Schema* schema = footer->schema();
  if (!schema || !schema->fields()) Refuse("its footer has no schema");
  // Values are copied out without swapping their bytes, so a big-endian file would give wrong
  // numbers.
  if (schema->endianness() != fb::Endianness::Little) Refuse("it is big-endian");
  ReadFields(*schema);
  schema_.metadata = ReadMetadata(schema->custom_metadata());
  file_metadata_ = ReadMetadata(footer->custom_metadata());
  ReadBlocks(*footer, footer_start);
}

void ArrowFileReader::MapFile() {
  // Without O_NONBLOCK a pipe in the file's place would hold the open until something wrote to it.
  const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" cannot be opened.");
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" is not a regular file.");
  }
  const auto size = static_cast<size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty file keeps a null pointer and size 0, and
  // FooterStart then refuses it as too short. The mapping outlives the descriptor, which can be
  // closed at once.
  void* const data = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0) : nullptr;
  ::close(descriptor);
  // Checked before mapping_ is filled, because its destructor unmaps whatever pointer is not null.
  if (data == MAP_FAILED) throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" cannot be mapped.");
  mapping_.data = data;
  mapping_.size = size;
}

size_t ArrowFileReader::FooterStart() const {
  const std::span<const std::byte> bytes = Bytes();
  const size_t size = mapping_.size;
  // Magic and padding, a schema message at the least, the footer's length and the closing magic.
  constexpr size_t kShortest = 8 + 8 + 4 + 6;
  const auto magic_at = [&](size_t offset) {
    return std::memcmp(bytes.data() + offset, kMagic.data(), kMagic.size()) == 0;
  };
  // The size is tested first, as the later offsets would wrap around in a shorter file.
  if (size < kShortest || !magic_at(0) || !magic_at(size - kMagic.size())) Refuse("it is not an Arrow file");
  const int32_t footer_length = LoadAt<int32_t>(bytes, size - 10);
  // The 16 bytes are the opening magic, the length and the closing magic. In a file of 1000 bytes
  // the footer may take at most 984, which starts it at byte 6; a footer of 300 starts at 690.
  if (footer_length <= 0 || static_cast<size_t>(footer_length) > size - 16) Refuse("its footer's length is wrong");
  return size - 10 - static_cast<size_t>(footer_length);
}

// Fields are added in file order, which ReadBatch uses to pair them with nodes and buffers. One
// field of another type, such as a 64-bit integer, makes the whole file refused, even if nobody
// would ask for that field.
void ArrowFileReader::ReadFields(const fb::Schema& schema) {
  for (const fb::Field* field : *schema.fields()) {
    const std::string name = field->name() ? field->name()->str() : "";
    if (const fb::Int* integer = field->type_as_Int(); integer && integer->bitWidth() == 32) {
      schema_.fields.push_back({name, integer->is_signed() ? ArrowType::kInt32 : ArrowType::kUInt32});
    } else if (const fb::FloatingPoint* real = field->type_as_FloatingPoint();
               real && real->precision() == fb::Precision::DOUBLE) {
      schema_.fields.push_back({name, ArrowType::kFloat64});
    } else {
      Refuse("the type of its field " + name + " is not read here");
    }
  }
}

void ArrowFileReader::ReadBlocks(const fb::Footer& footer, size_t footer_start) {
  if (const auto* blocks = footer.recordBatches()) {
    if (!AlignedStructs(*blocks)) Refuse("its footer is damaged");
    for (const fb::Block* block : *blocks) {
      const int64_t offset = block->offset();
      const int64_t metadata_length = block->metaDataLength();
      const int64_t body_length = block->bodyLength();
      const auto end = static_cast<int64_t>(footer_start);
      // The lengths are compared with what is left instead of being added up, since a sum of
      // numbers from the file could overflow. With the footer at 690, an offset of 200 and
      // metadata of 152, the body may have at most 338 bytes. An offset past the footer leaves a
      // negative rest, which the metadata's length exceeds.
      if (offset < 8 || offset % kAlignment != 0 || metadata_length < 8 || body_length < 0 ||
          metadata_length > end - offset || body_length > end - offset - metadata_length) {
        Refuse("a batch lies outside the file");
      }
      batches_.push_back({offset, metadata_length, body_length});
    }
  }
}

ArrowFileReader::~ArrowFileReader() = default;

ArrowFileReader::Mapping::~Mapping() {
  if (data) ::munmap(data, size);
}

// Checks the message anew at each call and keeps nothing, so a damaged batch shows only when it is
// read, and the others can still be read.
ArrowBatch ArrowFileReader::ReadBatch(size_t index) const {
  if (index >= batches_.size()) throw HrException(E_INVALIDARG, L"The Arrow file has no such batch.");
  const Block& block = batches_[index];
  const fb::RecordBatch& batch = VerifiedBatch(block);
  const size_t field_count = schema_.fields.size();
  const auto* nodes = batch.nodes();
  const auto* buffers = batch.buffers();
  if (!nodes || !buffers || nodes->size() != field_count || buffers->size() != 2 * field_count) {
    Refuse("a batch does not match the schema");
  }
  if (!AlignedStructs(*nodes) || !AlignedStructs(*buffers)) Refuse("a batch's message is damaged");
  const int64_t rows = batch.length();
  if (rows < 0) Refuse("a batch has a negative length");

  std::vector<ArrowBatch::Column> columns;
  for (size_t i = 0; i < field_count; ++i) {
    const fb::FieldNode* node = nodes->Get(static_cast<flatbuffers::uoffset_t>(i));
    if (node->length() != rows) Refuse("a column's length differs from its batch's");
    if (node->null_count() != 0) Refuse("a column holds nulls");
    // Field i owns buffers 2i, the validity bitmap, and 2i + 1, the values. The bitmap is not
    // looked at, because a column with nulls has been refused above.
    const fb::Buffer* values = buffers->Get(static_cast<flatbuffers::uoffset_t>(2 * i + 1));
    columns.push_back(ReadColumn(block, *values, schema_.fields[i].type, rows));
  }
  return ArrowBatch(schema_, rows, std::move(columns));
}

// ReadBlocks has made sure that the block lies before the footer and has at least 8 bytes of
// metadata, so the marker and the length can be read. The result points into the mapping and lives
// no longer than it.
const fb::RecordBatch& ArrowFileReader::VerifiedBatch(const Block& block) const {
  const std::span<const std::byte> bytes = Bytes();
  if (LoadAt<uint32_t>(bytes, block.offset) != kContinuation) Refuse("a batch does not start with a message");
  const int32_t message_length = LoadAt<int32_t>(bytes, block.offset + 4);
  if (message_length <= 0 || message_length > block.metadata_length - 8) Refuse("a batch's message is too long");
  // Read in place, unlike the footer: the mapping starts on a page and the block's offset is a
  // multiple of 8, so the message is aligned too.
  const auto* message_bytes = reinterpret_cast<const uint8_t*>(bytes.data() + block.offset + 8);
  flatbuffers::Verifier check(message_bytes, static_cast<size_t>(message_length));
  if (!check.VerifyBuffer<fb::Message>(nullptr)) Refuse("a batch's message is damaged");
  const fb::Message* message = flatbuffers::GetRoot<fb::Message>(message_bytes);
  const fb::RecordBatch* batch = message->header_as_RecordBatch();
  if (!batch || message->version() < fb::MetadataVersion::V4) Refuse("a batch's message is not a record batch");
  if (message->bodyLength() != block.body_length) Refuse("a batch's body length disagrees with the footer");
  // ReadColumn copies the values as they lie, which would yield garbage from compressed buffers.
  if (batch->compression()) Refuse("its batches are compressed");
  return *batch;
}

ArrowBatch::Column ArrowFileReader::ReadColumn(const Block& block, const fb::Buffer& values, ArrowType type,
                                               int64_t rows) const {
  const size_t width = ValueWidth(type);
  // Divides the length instead of multiplying the rows, which could overflow. Three doubles need
  // 24 bytes: a length of 20 gives 2 and is refused, while a padded length of 32 gives 4 and
  // passes. This also bounds the rows, and so the memory taken below, by the size of the body.
  if (values.offset() < 0 || values.length() < 0 || values.offset() > block.body_length ||
      values.length() > block.body_length - values.offset() ||
      static_cast<uint64_t>(values.length()) / width < static_cast<uint64_t>(rows)) {
    Refuse("a column's values lie outside its batch");
  }
  const size_t body_start = static_cast<size_t>(block.offset + block.metadata_length);
  const std::byte* from = Bytes().data() + body_start + values.offset();
  // The empty vector passed in only chooses the element type, whose size must equal the width that
  // was checked. The bytes are copied because the values' offset need not be aligned. An empty
  // vector's data may be null, which memcpy does not accept, hence the test for rows.
  const auto copy = [&](auto empty) {
    decltype(empty) out(static_cast<size_t>(rows));
    if (rows > 0) std::memcpy(out.data(), from, static_cast<size_t>(rows) * width);
    return ArrowBatch::Column(std::move(out));
  };
  if (type == ArrowType::kUInt32) return copy(std::vector<uint32_t>{});
  if (type == ArrowType::kInt32) return copy(std::vector<int32_t>{});
  return copy(std::vector<double>{});
}

void ArrowFileReader::Refuse(std::string_view why) const {
  throw HrException(E_FAIL, L"The Arrow file " + Describe(path_) + L" cannot be read: " + FromUtf8(why) + L".");
}

}  // namespace kovu
