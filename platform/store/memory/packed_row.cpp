/*
 * Packs field values into cells of bytes and reads them back, and keeps a whole row of such cells
 * in RowCells for writers of many rows. AppendCell and ReadCell choose the layout from the field,
 * since a cell carries its size but not its type; both must therefore agree for each type.
 * RowCells packs each value as it is set and tracks where every cell starts, so that a setter can
 * overwrite or replace one cell among the others.
 */
#include "platform/store/memory/packed_row.h"

#include <cmath>
#include <cstring>

#include "platform/com/utf8.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/store/errors.h"
#include "platform/store/shape_of.h"

namespace kovu::memory {
namespace {

constexpr uint8_t kNull = 0;
constexpr uint8_t kLong = 255;

// Copies the value's bytes as they lie in memory, so the type of the argument fixes the width.
// Take must be called with the same type.
template <class T>
void Put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T Take(std::string_view& bytes) {
  T value;
  if (bytes.size() < sizeof value) ObjectStream::ThrowDamaged();
  // Values lie at any offset in the string, so they are copied out rather than read through a cast
  // pointer, which could be misaligned.
  std::memcpy(&value, bytes.data(), sizeof value);
  bytes.remove_prefix(sizeof value);
  return value;
}

size_t TakeSize(std::string_view& cell) {
  const auto tag = Take<uint8_t>(cell);
  // A tag of 5 gives size 4, and both 0 and 1 give 0; callers tell null from an empty value by the
  // tag itself.
  return tag == kLong ? Take<uint32_t>(cell) : std::max<size_t>(tag, 1) - 1;
}

// Writes each part as a count and its vertices, with no count of parts: the end of the cell ends
// the shape. The field's definition, not the shape, decides whether z and m are written, and
// TakeShape reads by the same definition. A part of two vertices without z and m takes 4 + 2 * 16
// = 36 bytes.
void PutShape(std::string& bytes, const Geometry& shape, const GeometryDef& def) {
  for (size_t part = 0; part < shape.PartCount(); ++part) {
    Put(bytes, static_cast<uint32_t>(shape.Part(part).size()));
    for (const Vertex& vertex : shape.Part(part)) {
      Put(bytes, vertex.x);
      Put(bytes, vertex.y);
      if (def.has_z) Put(bytes, vertex.z);
      if (def.has_m) Put(bytes, vertex.m);
    }
  }
}

Ref<Geometry> TakeShape(std::string_view bytes, const GeometryDef& def) {
  auto shape = Make<Geometry>(def.type, def.spatial_reference);
  shape->Reset(def.type, def.has_z, def.has_m);
  while (!bytes.empty()) {
    const auto count = Take<uint32_t>(bytes);
    // A vertex takes more than one byte, so a count above the bytes left must be damage. Checking
    // it here keeps such a count from making a huge part; Take catches counts that are only
    // slightly too large.
    if (count == 0 || count > bytes.size()) ObjectStream::ThrowDamaged();
    for (Vertex& vertex : shape->NewPart(count)) {
      // Braces evaluate their items from left to right, so x is taken before y.
      vertex = {Take<double>(bytes), Take<double>(bytes)};
      if (def.has_z) vertex.z = Take<double>(bytes);
      if (def.has_m) vertex.m = Take<double>(bytes);
    }
  }
  return shape;
}

void PutValue(std::string& bytes, const Field& field, const Variant& value) {
  switch (field.ValueType()) {
    case VT_I2:
      return Put(bytes, value.ToInt16());
    case VT_I4:
      return Put(bytes, value.ToInt32());
    case VT_I8:
      return Put(bytes, value.ToInt64());
    case VT_R4:
      return Put(bytes, value.ToFloat());
    case VT_R8:
      return Put(bytes, value.ToDouble());
    case VT_DATE:
      return Put(bytes, value.ToDate().days);
    case VT_BSTR:
      bytes += ToUtf8(value.Text());
      return;
    case VT_BYTES:
      bytes.append(value.GetBytes()->begin(), value.GetBytes()->end());
      return;
    default:
      break;
  }
  if (field.type == FieldType::kGeometry) {
    const Ref<Geometry> shape = ShapeOf(value.GetObject());
    if (!shape) throw HrException(value.GetObject() ? E_NOINTERFACE : E_POINTER);
    return PutShape(bytes, *shape, field.geometry);
  }
  const auto timestamp = Require<TimestampOffset>(value.GetObject());
  Put(bytes, timestamp->Local().days);
  Put<int32_t>(bytes, timestamp->OffsetMinutes());
}

}  // namespace

std::string_view TakeCell(std::string_view& cells) {
  std::string_view rest = cells;
  const size_t size = TakeSize(rest);
  if (size > rest.size()) ObjectStream::ThrowDamaged();
  // The difference is the length of the tag and any long size, 1 or 5 bytes. The cell keeps them,
  // since ReadCell needs them: a 32-bit integer comes off as 1 + 4 = 5 bytes.
  const std::string_view cell = cells.substr(0, cells.size() - rest.size() + size);
  cells.remove_prefix(cell.size());
  return cell;
}

void AppendCell(std::string& cells, const Field& field, const Variant& value) {
  const size_t tag = cells.size();
  Put(cells, kNull);
  // A null and an object ID both stay a single zero byte, so ReadCell gives null for the ID.
  if (!value.HasValue() || field.type == FieldType::kOid) return;
  PutValue(cells, field, value);
  const size_t size = cells.size() - tag - 1;
  // The size is known only once the value is written, so the tag is filled in afterwards. 253
  // bytes get tag 254; from 254 bytes on the tag is 255 and four bytes of size are inserted behind
  // it, which moves the value along.
  cells[tag] = static_cast<char>(std::min<size_t>(size + 1, kLong));
  if (size + 1 < kLong) return;
  if (!std::in_range<uint32_t>(size)) throw HrException(E_OUTOFMEMORY);
  std::string long_size;
  Put(long_size, static_cast<uint32_t>(size));
  cells.insert(tag + 1, long_size);
}

Variant ReadCell(std::string_view cell, const Field& field) {
  if (cell.front() == kNull) return Variant::Null();
  TakeSize(cell);
  switch (field.ValueType()) {
    case VT_I2:
      return Take<int16_t>(cell);
    case VT_I4:
      return Take<int32_t>(cell);
    case VT_I8:
      return Take<int64_t>(cell);
    case VT_R4:
      return Take<float>(cell);
    case VT_R8:
      return Take<double>(cell);
    case VT_DATE:
      return OleDate{Take<double>(cell)};
    case VT_BSTR:
      return FromUtf8(cell);
    case VT_BYTES:
      return Bytes(cell.begin(), cell.end());
    default:
      break;
  }
  if (field.type == FieldType::kGeometry) return TakeShape(cell, field.geometry);
  // Taken in a statement of its own because the order in which function arguments are evaluated is
  // not fixed, and the date comes before the offset in the cell.
  const OleDate local{Take<double>(cell)};
  return Make<TimestampOffset>(local, Take<int32_t>(cell));
}

RowCells::RowCells(const Fields& fields) : fields_(&fields) {
  starts_.reserve(fields.size() + 1);
  for (int field = 0; field < fields.Count(); ++field) {
    starts_.push_back(cells_.size());
    // The shape's cell is left out, but its start is still noted, so field numbers index starts_
    // directly. An ID, a shape and an integer that starts as null give the starts 0, 1, 1 and 2.
    if (field != fields.ShapeIndex()) AppendCell(cells_, fields[field], fields[field].InitialValue());
  }
  starts_.push_back(cells_.size());
}

void RowCells::Set(int field, int32_t value) {
  if (Settable(field).type != FieldType::kInteger) return Set(field, Variant(value));
  PutNumber(field, value);
}

void RowCells::Set(int field, double value) {
  if (Settable(field).type != FieldType::kDouble || std::isnan(value)) return Set(field, Variant(value));
  PutNumber(field, value);
}

void RowCells::Set(int field, const Variant& value) {
  const Field& own = Settable(field);
  const Variant converted = own.Coerce(value);
  if (!converted.HasValue() && !own.nullable) {
    throw HrException(store_error::kInvalidValue, Format(L"The field \"{}\" cannot be null.", own.name));
  }
  // Packed apart from cells_, so that a value that cannot be packed leaves the row as it was.
  std::string cell;
  AppendCell(cell, own, converted);
  Replace(field, cell);
}

// The cast only serves the Ref; nothing in this class changes the shape.
void RowCells::SetShape(const Geometry* shape) { shape_ = const_cast<Geometry*>(shape); }

// The view points into cells_, so a later Set may invalidate it.
std::string_view RowCells::CellsBeforeShape() const {
  const int shape = fields_->ShapeIndex();
  return std::string_view(cells_).substr(0, shape < 0 ? cells_.size() : starts_[static_cast<size_t>(shape)]);
}

std::string_view RowCells::CellsAfterShape() const {
  const int shape = fields_->ShapeIndex();
  return shape < 0 ? std::string_view() : std::string_view(cells_).substr(starts_[static_cast<size_t>(shape) + 1]);
}

const Field& RowCells::Settable(int field) const {
  const Field& own = (*fields_)[field];
  if (field == fields_->IdIndex() || field == fields_->ShapeIndex()) {
    throw HrException(E_INVALIDARG, Format(L"The field \"{}\" is not set among the cells.", own.name));
  }
  return own;
}

// A number of the field's own type, which Row::Set keeps as it is, packed as AppendCell packs it.
template <class T>
void RowCells::PutNumber(int field, T value) {
  char cell[sizeof value + 1] = {static_cast<char>(sizeof value + 1)};
  std::memcpy(cell + 1, &value, sizeof value);
  const size_t start = starts_[static_cast<size_t>(field)];
  // A null takes one byte and a number 5 or 9, so the first number after a null goes through
  // Replace and later ones are overwritten in place, with no start moving.
  if (starts_[static_cast<size_t>(field) + 1] - start != sizeof cell) return Replace(field, {cell, sizeof cell});
  std::memcpy(cells_.data() + start, cell, sizeof cell);
}

void RowCells::Replace(int field, std::string_view cell) {
  const auto at = static_cast<size_t>(field);
  const size_t old_size = starts_[at + 1] - starts_[at];
  cells_.replace(starts_[at], old_size, cell);
  // Subtracting first cannot go below zero, as each later start is at least old_size. When an
  // integer replaces a null, the starts behind it move by 5 - 1 = 4.
  for (size_t next = at + 1; next < starts_.size(); ++next) starts_[next] = starts_[next] - old_size + cell.size();
}

}  // namespace kovu::memory
