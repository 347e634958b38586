/*
 * Turns values and graphs of objects into one run of bytes and back. Write and Read pick a Put or
 * Take overload by type, and an object re-enters the stream through its own Save or Load, which
 * must read its members in the order they were written. Objects are numbered from 1 in the order
 * they first appear, in `written_` and `numbers_` while writing and in `loaded_` while reading.
 * Both sides must count alike, or later references would reach the wrong object.
 */
#include "platform/framework/object_stream.h"

#include <algorithm>

#include "platform/com/class_registry.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

/// Bounds the recursion that a damaged stream can cause.
class Nesting {
 public:
  // The test comes before the increment because a constructor that throws gets no destructor call,
  // so the depth stays right. At a depth of 199 one more level is let in; at 200 it throws. The
  // counter belongs to the stream, so nested objects and nested arrays add up.
  explicit Nesting(int& depth) : depth_(depth) {
    if (depth_ == kMaxDepth) ObjectStream::ThrowDamaged();
    ++depth_;
  }
  ~Nesting() { --depth_; }

 private:
  static constexpr int kMaxDepth = 200;
  int& depth_;
};

}  // namespace

ObjectStream::ObjectStream(DocumentVersion version) : version_(version) {}

ObjectStream::ObjectStream(Bytes bytes, DocumentVersion version) : bytes_(std::move(bytes)), version_(version) {}

void ObjectStream::ThrowDamaged() { throw HrException(E_FAIL, L"The stored data is incomplete or damaged."); }

// The end itself is a valid position, with nothing remaining. Anything beyond it would make the
// unsigned subtraction in Remaining wrap to a huge number. The objects numbered so far stay
// numbered.
void ObjectStream::Seek(size_t position) {
  if (position > bytes_.size()) ThrowDamaged();
  position_ = position;
}

int16_t ObjectStream::WriteVersion(int16_t current) {
  // Each call overwrites the flag, which WriteNewObject looks at once Save has returned.
  save_declined_ = current == kNotSaved;
  if (!save_declined_) Write(current);
  return current;
}

int16_t ObjectStream::WriteVersion(int16_t current, SaveVersionTable table) {
  return WriteVersion(GetSaveVersion(version_, current, table));
}

int16_t ObjectStream::WriteVersion(int16_t current, SaveVersionTable newer, SaveVersionTable older) {
  return WriteVersion(GetSaveVersion(version_, current, newer, older));
}

int16_t ObjectStream::ReadVersion(int16_t current) {
  // The stored version is returned so that Load can tell older data apart: with a `current` of 3,
  // a stored 2 is returned and a stored 4 throws.
  const auto stored = Read<int16_t>();
  if (stored < 0) ThrowDamaged();
  if (stored > current) throw HrException(E_FAIL, L"The data was stored by a newer version of the product.");
  return stored;
}

void ObjectStream::WriteCount(size_t count) {
  if (!std::in_range<int32_t>(count)) throw HrException(E_FAIL, L"There are too many items to store.");
  Write(static_cast<int32_t>(count));
}

size_t ObjectStream::ReadCount(size_t least_bytes_per_item) {
  const auto count = Read<int32_t>();
  // The sign is tested first, as a negative count would turn into a huge unsigned one in the
  // product. With 10 bytes left, a text of 5 units at 2 bytes each passes and one of 6 throws.
  if (count < 0 || count * least_bytes_per_item > Remaining()) ThrowDamaged();
  return count;
}

void ObjectStream::WriteBytes(const void* data, size_t size) {
  const auto* first = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), first, first + size);
}

// With 90 bytes held in a capacity of 100, a call for 20 more reserves 200, not 110.
void ObjectStream::Reserve(size_t more) {
  // Twice what it holds at least, so that many small reserves still grow it in steps that double.
  if (bytes_.capacity() - bytes_.size() < more) bytes_.reserve(std::max(bytes_.size() + more, 2 * bytes_.capacity()));
}

void ObjectStream::ReadBytes(void* data, size_t size) {
  // Compared with what remains, not added to the position, so that a huge size cannot overflow. A
  // refused read leaves the position and the target as they were.
  if (size > Remaining()) ThrowDamaged();
  std::copy_n(bytes_.data() + position_, size, static_cast<uint8_t*>(data));
  position_ += size;
}

void ObjectStream::WriteObject(const IUnknown* object) {
  Ref<IUnknown> identity = As<IUnknown>(object);
  // Conversion comes before the lookup below, so it is the replacement that gets a number. It can
  // also yield null, which is why null is tested after it.
  if (!IsSupportedAt(identity, version_)) {
    identity = As<IUnknown>(Require<IDocumentVersionSupport>(identity)->ConvertToSupportedObject(version_));
  }
  if (!identity) return Write(Guid());
  const auto persist = As<IPersistStream>(identity);
  if (!persist) throw HrException(E_FAIL, L"The object cannot be saved to a stream.");
  if (const auto known = numbers_.find(identity); known != numbers_.end()) {
    // An incomplete entry means that this object's Save is still running further up the call
    // stack. A complete one takes just 20 bytes here: 16 for the class ID and 4 for the number.
    if (!written_[known->second - 1].complete) {
      throw HrException(E_FAIL, L"The object refers to itself through its members and cannot be saved.");
    }
    return Write(persist->GetClassID(), known->second);
  }
  WriteNewObject(identity, *persist);
}

void ObjectStream::WriteNewObject(const Ref<IUnknown>& identity, IPersistStream& persist) {
  const size_t record_start = bytes_.size();
  // An index and not a reference, since objects written within Save can make `written_`
  // reallocate. The number is given out before Save runs, so the first object is 1 and its first
  // new member 2.
  const size_t place = written_.size();
  written_.push_back({identity});
  Write(persist.GetClassID(), numbers_[identity] = static_cast<uint32_t>(place + 1));
  const size_t data_start = bytes_.size();
  save_declined_ = false;
  persist.Save(*this);
  // The flag alone is not enough: it is also left set when the last member declined. In that case
  // the object has already written data of its own. If it wrote nothing, its header is cut off and
  // its number given back, so that the next new object takes it and the reader's count still
  // matches.
  if (save_declined_ && bytes_.size() == data_start) {
    numbers_.erase(identity);
    written_.pop_back();
    bytes_.resize(record_start);
    return Write(Guid());
  }
  written_[place].complete = true;
  if (clears_dirty_) persist.ClearDirty();
}

Ref<IUnknown> ObjectStream::ReadObject() {
  const auto class_id = Read<Guid>();
  if (class_id.IsNull()) return nullptr;
  const auto number = Read<uint32_t>();
  // With two objects loaded, 1 and 2 refer back to them, 3 announces a new one, and 0 or 4 is
  // damage.
  if (number == 0 || number > loaded_.size() + 1) ThrowDamaged();
  if (number > loaded_.size()) {
    const auto persist = As<IPersistStream>(ZfCreateInstance(class_id));
    if (!persist) ThrowDamaged();
    LoadNewObject(*persist);
  } else if (!loaded_[number - 1].complete) {
    ThrowDamaged();
  }
  // The entry is looked up only now, as loading may have moved the list. A new object sits at
  // exactly this index, because its members were added after it.
  return loaded_[number - 1].object;
}

void ObjectStream::ReadObjectInto(IPersistStream& target) {
  // A null record fails here as well, since its class ID is the null one. The next check also
  // refuses a reference back to an earlier object, as there would be no data to load.
  if (Read<Guid>() != target.GetClassID()) throw HrException(E_FAIL, L"The object is of another class.");
  if (Read<uint32_t>() != loaded_.size() + 1) ThrowDamaged();
  LoadNewObject(target);
}

void ObjectStream::LoadNewObject(IPersistStream& persist) {
  const Nesting nesting(depth_);
  // Listed first, so that its members are numbered after it.
  const size_t place = loaded_.size();
  loaded_.push_back({As<IUnknown>(&persist)});
  persist.Load(*this);
  // Load may go through setters that mark the object as changed, as PropertySet does, so the flag
  // is cleared after it.
  persist.ClearDirty();
  loaded_[place].complete = true;
}

void ObjectStream::Put(const Bytes& bytes) {
  WriteCount(bytes.size());
  WriteBytes(bytes.data(), bytes.size());
}

Bytes ObjectStream::Take(std::type_identity<Bytes>) {
  // ReadCount has checked the count against the remaining bytes before this allocates.
  Bytes bytes(ReadCount());
  ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

void ObjectStream::Put(const Guid& id) {
  const Guid::Bytes bytes = id.ToBytes();
  WriteBytes(bytes.data(), bytes.size());
}

Guid ObjectStream::Take(std::type_identity<Guid>) {
  Guid::Bytes bytes;
  ReadBytes(bytes.data(), bytes.size());
  return Guid::FromBytes(bytes);
}

// The count is of UTF-16 units, not of wide characters: where wchar_t has 32 bits, one character
// above U+FFFF counts as 2 and takes 4 bytes after the count.
void ObjectStream::PutText(std::wstring_view text) {
  const std::u16string units = ToUtf16(text);
  WriteCount(units.size());
  WriteBytes(units.data(), units.size() * sizeof(char16_t));
}

std::wstring ObjectStream::Take(std::type_identity<std::wstring>) {
  std::u16string units(ReadCount(sizeof(char16_t)), u'\0');
  ReadBytes(units.data(), units.size() * sizeof(char16_t));
  return FromUtf16(units);
}

void ObjectStream::Put(const Variant& value) {
  // The type tells the reader which value follows, so each case here must write the same C++ type
  // that the matching case of Take reads. Empty and null consist of the type alone.
  Write(value.Type());
  switch (value.Type()) {
    case VT_I2:
      return Write(value.ToInt16());
    case VT_I4:
      return Write(value.ToInt32());
    case VT_I8:
      return Write(value.ToInt64());
    case VT_R4:
      return Write(value.ToFloat());
    case VT_R8:
      return Write(value.ToDouble());
    case VT_DATE:
      return Write(value.ToDate());
    case VT_BOOL:
      return Write(value.ToBool());
    case VT_BSTR:
      return Write(value.Text());
    case VT_UNKNOWN:
      return Write(value.GetObject());
    case VT_BYTES:
      return Write(*value.GetBytes());
    case VT_ARRAY:
      return Write(value.GetArray()->element_type, value.GetArray()->dimensions, value.GetArray()->elements);
    default:
      return;
  }
}

Variant ObjectStream::Take(std::type_identity<Variant>) {
  switch (Read<VarType>()) {
    case VT_EMPTY:
      return {};
    case VT_NULL:
      return Variant::Null();
    case VT_I2:
      return Read<int16_t>();
    case VT_I4:
      return Read<int32_t>();
    case VT_I8:
      return Read<int64_t>();
    case VT_R4:
      return Read<float>();
    case VT_R8:
      return Read<double>();
    case VT_DATE:
      return Read<OleDate>();
    case VT_BOOL:
      return Read<bool>();
    case VT_BSTR:
      return Read<std::wstring>();
    case VT_UNKNOWN:
      return ReadObject();
    case VT_BYTES:
      return Read<Bytes>();
    case VT_ARRAY:
      return ReadSafeArray();
    default:
      ThrowDamaged();
  }
}

SafeArray ObjectStream::ReadSafeArray() {
  // Arrays within arrays recurse through Variant without passing LoadNewObject, so they need their
  // own guard.
  const Nesting nesting(depth_);
  SafeArray array;
  Read(array.element_type, array.dimensions, array.elements);
  // A double, because an integer product could wrap: four lengths of 65536 make 2^64, which is 0
  // in 64 bits and would match an empty array. Lengths of 2 and 3 demand 6 elements.
  double cells = 1;
  for (const int32_t length : array.dimensions) {
    if (length < 0) ThrowDamaged();
    cells *= length;
  }
  if (!array.dimensions.empty() && cells != static_cast<double>(array.elements.size())) ThrowDamaged();
  return array;
}

Bytes SaveObject(const IUnknown* object, DocumentVersion version) {
  ObjectStream stream(version);
  stream.WriteObject(object);
  return std::move(stream).Data();
}

Ref<IUnknown> LoadObject(Bytes bytes) { return ObjectStream(std::move(bytes)).ReadObject(); }

}  // namespace kovu
