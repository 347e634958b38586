#pragma once

#include <cstdint>

// The binary interface of the compression library's archive handlers, as its Unix build exports them: its own COM,
// in which IUnknown has no virtual destructor, results and counts are 32 bits, methods use the default calling
// convention and strings are 4-byte wchar_t. Nothing here is the platform's COM; the two never mix.
namespace kovu::seven_zip {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFalse = 1;
constexpr Result kAbort = static_cast<Result>(0x80004004);
constexpr Result kFail = static_cast<Result>(0x80004005);
constexpr Result kNoInterface = static_cast<Result>(0x80004002);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000E);

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  friend bool operator==(const Guid&, const Guid&) = default;
};

/// The library's interfaces read {23170F69-40C1-278A-0000-00gg00ii0000}: a group and an interface within it.
constexpr Guid LibraryGuid(uint8_t group, uint8_t id) {
  return {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, id, 0, 0}};
}
/// Its format handlers read {23170F69-40C1-278A-1000-000110ff0000}.
constexpr Guid FormatGuid(uint8_t format) {
  return {0x23170F69, 0x40C1, 0x278A, {0x10, 0, 0, 0x01, 0x10, format, 0, 0}};
}

constexpr Guid kZipFormat = FormatGuid(0x01);
constexpr Guid kSevenZipFormat = FormatGuid(0x07);

constexpr Guid kUnknownId{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kSequentialInStreamId = LibraryGuid(0x03, 0x01);
constexpr Guid kSequentialOutStreamId = LibraryGuid(0x03, 0x02);
constexpr Guid kInStreamId = LibraryGuid(0x03, 0x03);
constexpr Guid kOutStreamId = LibraryGuid(0x03, 0x04);
constexpr Guid kProgressId = LibraryGuid(0x00, 0x05);
constexpr Guid kCryptoGetTextPassword2Id = LibraryGuid(0x05, 0x11);
constexpr Guid kSetPropertiesId = LibraryGuid(0x06, 0x03);
constexpr Guid kArchiveUpdateCallbackId = LibraryGuid(0x06, 0x80);
constexpr Guid kArchiveUpdateCallback2Id = LibraryGuid(0x06, 0x82);
constexpr Guid kOutArchiveId = LibraryGuid(0x06, 0xA0);

/// A string whose length the library keeps before its characters. One handed to the library is freed by it, so it
/// must come from the library's own allocator.
using Bstr = wchar_t*;

enum VariantType : uint16_t {
  kEmpty = 0,
  kBstr = 8,
  kBool = 11,
  kUInt4 = 19,
  kUInt8 = 21,
  kFileTime = 64,
};

struct FileTime {
  uint32_t low;
  uint32_t high;
};

struct PropVariant {
  uint16_t type = kEmpty;
  uint16_t reserved[3] = {};
  union {
    int16_t bool_value;  ///< -1 for true.
    uint32_t uint4;
    uint64_t uint8 = 0;
    FileTime file_time;
    Bstr bstr;
  };
};
static_assert(sizeof(PropVariant) == 16);

/// The item properties that an update callback is asked for.
enum PropertyId : uint32_t {
  kPath = 3,
  kIsDirectory = 6,
  kSize = 7,
  kAttributes = 9,
  kCreationTime = 10,
  kAccessTime = 11,
  kWriteTime = 12,
  kIsAnti = 21,
};

struct Unknown {
  virtual Result QueryInterface(const Guid& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

struct SequentialInStream : Unknown {
  virtual Result Read(void* data, uint32_t size, uint32_t* processed) = 0;
};

struct SequentialOutStream : Unknown {
  virtual Result Write(const void* data, uint32_t size, uint32_t* processed) = 0;
};

struct InStream : SequentialInStream {
  virtual Result Seek(int64_t offset, uint32_t origin, uint64_t* position) = 0;
};

struct OutStream : SequentialOutStream {
  virtual Result Seek(int64_t offset, uint32_t origin, uint64_t* position) = 0;
  virtual Result SetSize(uint64_t size) = 0;
};

struct Progress : Unknown {
  virtual Result SetTotal(uint64_t total) = 0;
  virtual Result SetCompleted(const uint64_t* completed) = 0;
};

struct ArchiveUpdateCallback : Progress {
  virtual Result GetUpdateItemInfo(uint32_t index, int32_t* new_data, int32_t* new_properties,
                                   uint32_t* index_in_archive) = 0;
  virtual Result GetProperty(uint32_t index, uint32_t property, PropVariant* value) = 0;
  virtual Result GetStream(uint32_t index, SequentialInStream** stream) = 0;
  virtual Result SetOperationResult(int32_t result) = 0;
};

struct ArchiveUpdateCallback2 : ArchiveUpdateCallback {
  virtual Result GetVolumeSize(uint32_t index, uint64_t* size) = 0;
  virtual Result GetVolumeStream(uint32_t index, SequentialOutStream** stream) = 0;
};

struct PasswordSource : Unknown {
  virtual Result CryptoGetTextPassword2(int32_t* password_is_defined, Bstr* password) = 0;
};

struct OutArchive : Unknown {
  virtual Result UpdateItems(SequentialOutStream* out, uint32_t item_count, ArchiveUpdateCallback* callback) = 0;
  virtual Result GetFileTimeType(uint32_t* type) = 0;
};

struct PropertySetter : Unknown {
  virtual Result SetProperties(const wchar_t* const* names, const PropVariant* values, uint32_t count) = 0;
};

using CreateObjectFunction = Result (*)(const Guid* class_id, const Guid* iid, void** object);
using AllocStringFunction = Bstr (*)(const wchar_t* text);
using FreeStringFunction = void (*)(Bstr text);

}  // namespace kovu::seven_zip
