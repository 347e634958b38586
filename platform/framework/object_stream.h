#pragma once

#include <bit>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/persist.h"

namespace kovu {

/// Values and objects as bytes in memory. Writing appends; reading starts at the beginning. Equal values always give
/// equal bytes. Reading data that is cut short or damaged throws E_FAIL.
///
/// | value           | form (little-endian)                                                                    |
/// |-----------------|-----------------------------------------------------------------------------------------|
/// | number, enum    | its own width                                                                           |
/// | bool            | 16 bits, -1 or 0                                                                        |
/// | text            | a 32-bit count, then that many UTF-16 code units                                        |
/// | OleDate, Guid   | 8 and 16 bytes                                                                          |
/// | Variant         | its 16-bit type, then the value                                                         |
/// | std::vector     | a 32-bit count, then the items                                                          |
/// | pointer, Ref    | the class ID, the object's 32-bit number in this stream, then, the first time, its own |
/// |                 | data; so an object written twice loads as one. Null is the null class ID alone          |
///
/// An object cannot refer to itself through its members, not even by way of others: objects that hold each other are
/// never freed. Writing one throws E_FAIL, and so does reading a reference to an object whose own data is still being
/// read.
class ObjectStream {
 public:
  explicit ObjectStream(DocumentVersion version = kCurrentDocumentVersion);
  explicit ObjectStream(Bytes bytes, DocumentVersion version = kCurrentDocumentVersion);

  DocumentVersion Version() const { return version_; }

  /// The document that the stream is kept in, if any.
  const std::wstring& Name() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }

  /// Whether the objects that are written count as saved afterwards. Not by default.
  void SetClearsDirty(bool clears) { clears_dirty_ = clears; }

  const Bytes& Data() const& { return bytes_; }
  /// The bytes of a stream that is done with, without a copy.
  Bytes Data() && { return std::move(bytes_); }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  void Seek(size_t position);

  /// Writes and returns a class's persistence version: `current`, or what GetSaveVersion finds in the tables. When that
  /// is kNotSaved, nothing is written, Save must return at once, and the object is recorded as null.
  int16_t WriteVersion(int16_t current);
  int16_t WriteVersion(int16_t current, SaveVersionTable table);
  int16_t WriteVersion(int16_t current, SaveVersionTable newer, SaveVersionTable older);
  /// Throws E_FAIL for a version above `current`.
  int16_t ReadVersion(int16_t current);

  template <class... Values>
  void Write(const Values&... values) {
    (Put(values), ...);
  }

  /// Reads into each argument in turn.
  template <class First, class... More>
  void Read(First& first, More&... more) {
    first = Read<First>();
    ((more = Read<More>()), ...);
  }

  template <class T>
  T Read() {
    return Take(std::type_identity<T>());
  }

  /// The number of items that follow, in 32 bits. Reading refuses more than the remaining bytes could hold, so it is
  /// safe to reserve memory by the result.
  void WriteCount(size_t count);
  size_t ReadCount(size_t least_bytes_per_item = 1);

  void WriteBytes(const void* data, size_t size);
  void ReadBytes(void* data, size_t size);
  /// Makes room for `more` bytes to be written, so that a large object's data is not copied as it grows.
  void Reserve(size_t more);

  /// An object that the document's version cannot hold is replaced by its conversion, or by null.
  void WriteObject(const IUnknown* object);
  /// Null for the null record. Read<Ref<T>>() also demands that any other object is a T.
  Ref<IUnknown> ReadObject();
  /// Loads the next record into an existing object. Throws E_FAIL, before any change, when it is of another class.
  void ReadObjectInto(IPersistStream& target);

  /// The error for data that cannot be right.
  [[noreturn]] static void ThrowDamaged();

 private:
  static_assert(std::endian::native == std::endian::little);

  template <class T>
  static constexpr bool kIsPlain = (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>;

  template <class T>
  void Put(const T& value) {
    if constexpr (kIsPlain<T>) {
      WriteBytes(&value, sizeof value);
    } else if constexpr (std::is_same_v<T, bool>) {
      Put(value ? VARIANT_TRUE : VARIANT_FALSE);
    } else if constexpr (std::is_convertible_v<const T&, const IUnknown*>) {
      WriteObject(value);
    } else {
      PutText(value);
    }
  }
  template <class T>
  void Put(const std::vector<T>& items) {
    WriteCount(items.size());
    for (const T& item : items) Put(item);
  }
  void Put(const Bytes& bytes);
  void Put(OleDate date) { Put(date.days); }
  void Put(const Guid& id);
  void Put(const Variant& value);
  void PutText(std::wstring_view text);

  template <class T>
  T Take(std::type_identity<T>) {
    static_assert(kIsPlain<T>);
    T value;
    ReadBytes(&value, sizeof value);
    return value;
  }
  template <class T>
  Ref<T> Take(std::type_identity<Ref<T>>) {
    const Ref<IUnknown> object = ReadObject();
    return object ? Require<std::remove_const_t<T>>(object) : nullptr;
  }
  template <class T>
  std::vector<T> Take(std::type_identity<std::vector<T>>) {
    std::vector<T> items;
    for (size_t count = ReadCount(); count > 0; --count) items.push_back(Read<T>());
    return items;
  }
  bool Take(std::type_identity<bool>) { return Read<VARIANT_BOOL>() != VARIANT_FALSE; }
  OleDate Take(std::type_identity<OleDate>) { return {Read<double>()}; }
  Bytes Take(std::type_identity<Bytes>);
  Guid Take(std::type_identity<Guid>);
  Variant Take(std::type_identity<Variant>);
  std::wstring Take(std::type_identity<std::wstring>);

  void WriteNewObject(const Ref<IUnknown>& identity, IPersistStream& persist);
  void LoadNewObject(IPersistStream& persist);
  SafeArray ReadSafeArray();

  Bytes bytes_;
  size_t position_ = 0;
  DocumentVersion version_;
  std::wstring name_;
  bool clears_dirty_ = false;
  bool save_declined_ = false;
  int depth_ = 0;
  /// An object of the stream, at its number less one. It is complete once its data is written or read.
  struct Numbered {
    Ref<IUnknown> object;
    bool complete = false;
  };
  /// Held, so that no later object can take the address of one that was written.
  std::vector<Numbered> written_;
  std::unordered_map<const IUnknown*, uint32_t> numbers_;
  std::vector<Numbered> loaded_;
};

/// One object as the whole content of a stream, and back.
Bytes SaveObject(const IUnknown* object, DocumentVersion version = kCurrentDocumentVersion);
Ref<IUnknown> LoadObject(Bytes bytes);

}  // namespace kovu
