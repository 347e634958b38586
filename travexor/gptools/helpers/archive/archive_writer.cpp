#include "travexor/gptools/helpers/archive/archive_writer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "travexor/gptools/helpers/archive/seven_zip_abi.h"

namespace kovu {

namespace fs = std::filesystem;

namespace seven_zip {
namespace {

constexpr const char* kLibraryName = "7z.so";
constexpr uint32_t kDirectoryAttribute = 0x10;
constexpr uint32_t kArchiveAttribute = 0x20;
/// Marks the high 16 bits of an item's attributes as its Unix mode.
constexpr uint32_t kUnixModeAttribute = 0x8000;

/// The platform's install folders, as the settings name them, and where each keeps its binaries.
struct InstallKey {
  const wchar_t* key;
  const char* binaries;
};
constexpr InstallKey kInstallKeys[] = {
    {L"Software\\KOVU\\Desktop", "bin"},
    {L"Software\\KOVU\\Geoprocessing64", "bin64"},
    {L"Software\\KOVU\\Server", "framework/runtime/Lumarq/bin"},
};
constexpr const char* kSystemLibrary = "/usr/lib/p7zip/7z.so";

/// The library's entry points, once loaded.
struct Library {
  CreateObjectFunction create_object = nullptr;
  AllocStringFunction alloc_string = nullptr;
  FreeStringFunction free_string = nullptr;
};

const Library& LoadLibrary() {
  static std::mutex mutex;
  static Library library;
  const std::lock_guard lock(mutex);
  if (library.create_object) return library;
  const fs::path path = LocateSevenZipLibrary();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  Library loaded;
  if (handle) {
    loaded.create_object = reinterpret_cast<CreateObjectFunction>(dlsym(handle, "CreateObject"));
    loaded.alloc_string = reinterpret_cast<AllocStringFunction>(dlsym(handle, "SysAllocString"));
    loaded.free_string = reinterpret_cast<FreeStringFunction>(dlsym(handle, "SysFreeString"));
  }
  if (!loaded.create_object || !loaded.alloc_string || !loaded.free_string) {
    // A library without its entry points stays loaded: nothing else refers to it, and unloading code is never safe.
    throw HrException(E_FAIL, L"The compression library " + PathText(path) + L" cannot be loaded.");
  }
  library = loaded;
  return library;
}

FileTime ToFileTime(const timespec& time) {
  // 100-nanosecond steps since 1601.
  constexpr uint64_t kSecondsBefore1970 = 11644473600;
  const uint64_t ticks =
      (static_cast<uint64_t>(time.tv_sec) + kSecondsBefore1970) * 10000000 + static_cast<uint64_t>(time.tv_nsec) / 100;
  return {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

/// The reference count and interface table that every object handed to the library needs.
template <class Derived>
class LibraryObject {
 public:
  uint32_t AddRefOnce() { return ++count_; }
  uint32_t ReleaseOnce() {
    const uint32_t left = --count_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<uint32_t> count_ = 1;
};

/// A descriptor, closed with the stream.
class FileStream {
 public:
  explicit FileStream(int descriptor) : descriptor_(descriptor) {}
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  Result SeekTo(int64_t offset, uint32_t origin, uint64_t* position) const {
    constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin > 2) return kFail;
    const off_t at = ::lseek(descriptor_, offset, kWhence[origin]);
    if (at < 0) return kFail;
    if (position) *position = static_cast<uint64_t>(at);
    return kOk;
  }

 protected:
  int descriptor_;
};

class InFileStream final : public InStream, public LibraryObject<InFileStream>, FileStream {
 public:
  using FileStream::FileStream;
  Result QueryInterface(const Guid& iid, void** object) override {
    if (iid != kUnknownId && iid != kSequentialInStreamId && iid != kInStreamId) return kNoInterface;
    *object = static_cast<InStream*>(this);
    AddRef();
    return kOk;
  }
  uint32_t AddRef() override { return AddRefOnce(); }
  uint32_t Release() override { return ReleaseOnce(); }
  Result Read(void* data, uint32_t size, uint32_t* processed) override {
    if (processed) *processed = 0;
    const ssize_t read = ::read(descriptor_, data, size);
    if (read < 0) return kFail;
    if (processed) *processed = static_cast<uint32_t>(read);
    return kOk;
  }
  Result Seek(int64_t offset, uint32_t origin, uint64_t* position) override { return SeekTo(offset, origin, position); }
};

class OutFileStream final : public OutStream, public LibraryObject<OutFileStream>, FileStream {
 public:
  using FileStream::FileStream;
  Result QueryInterface(const Guid& iid, void** object) override {
    if (iid != kUnknownId && iid != kSequentialOutStreamId && iid != kOutStreamId) return kNoInterface;
    *object = static_cast<OutStream*>(this);
    AddRef();
    return kOk;
  }
  uint32_t AddRef() override { return AddRefOnce(); }
  uint32_t Release() override { return ReleaseOnce(); }
  Result Write(const void* data, uint32_t size, uint32_t* processed) override {
    if (processed) *processed = 0;
    const ssize_t written = ::write(descriptor_, data, size);
    if (written < 0) return kFail;
    if (processed) *processed = static_cast<uint32_t>(written);
    return kOk;
  }
  Result Seek(int64_t offset, uint32_t origin, uint64_t* position) override { return SeekTo(offset, origin, position); }
  Result SetSize(uint64_t size) override {
    return ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0 ? kOk : kFail;
  }
};

struct ArchiveItem {
  uint64_t size;
  FileTime creation;
  FileTime access;
  FileTime write;
  std::wstring name;  ///< Inside the archive.
  fs::path path;
  uint32_t attributes;
};

/// Hands the library each item's properties and contents. Every item is new; no password is asked for.
class UpdateCallback final : public ArchiveUpdateCallback2,
                             public PasswordSource,
                             public LibraryObject<UpdateCallback> {
 public:
  UpdateCallback(const Library& library, const std::vector<ArchiveItem>& items) : library_(library), items_(items) {}

  Result QueryInterface(const Guid& iid, void** object) override {
    if (iid == kUnknownId || iid == kProgressId || iid == kArchiveUpdateCallbackId ||
        iid == kArchiveUpdateCallback2Id) {
      *object = static_cast<ArchiveUpdateCallback2*>(this);
    } else if (iid == kCryptoGetTextPassword2Id) {
      *object = static_cast<PasswordSource*>(this);
    } else {
      return kNoInterface;
    }
    AddRefOnce();
    return kOk;
  }
  uint32_t AddRef() override { return AddRefOnce(); }
  uint32_t Release() override { return ReleaseOnce(); }

  Result SetTotal(uint64_t) override { return kOk; }
  Result SetCompleted(const uint64_t*) override { return kOk; }

  Result GetUpdateItemInfo(uint32_t, int32_t* new_data, int32_t* new_properties, uint32_t* index_in_archive) override {
    if (new_data) *new_data = 1;
    if (new_properties) *new_properties = 1;
    if (index_in_archive) *index_in_archive = static_cast<uint32_t>(-1);
    return kOk;
  }

  Result GetProperty(uint32_t index, uint32_t property, PropVariant* value) override {
    if (index >= items_.size()) return kFail;
    const ArchiveItem& item = items_[index];
    *value = PropVariant{};
    switch (property) {
      case kPath:
        value->bstr = library_.alloc_string(item.name.c_str());
        if (!value->bstr) return kOutOfMemory;
        value->type = kBstr;
        break;
      case kIsDirectory:
      case kIsAnti:
        value->type = kBool;
        value->bool_value = property == kIsDirectory && (item.attributes & kDirectoryAttribute) ? -1 : 0;
        break;
      case kSize:
        value->type = kUInt8;
        value->uint8 = item.size;
        break;
      case kAttributes:
        value->type = kUInt4;
        value->uint4 = item.attributes;
        break;
      case kCreationTime:
      case kAccessTime:
      case kWriteTime:
        value->type = kFileTime;
        value->file_time = property == kCreationTime ? item.creation
                           : property == kAccessTime ? item.access
                                                     : item.write;
        break;
      default:
        break;
    }
    return kOk;
  }

  Result GetStream(uint32_t index, SequentialInStream** stream) override {
    *stream = nullptr;
    if (index >= items_.size()) return kFail;
    const ArchiveItem& item = items_[index];
    if (item.attributes & kDirectoryAttribute) return kOk;
    const int descriptor = ::open(item.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      unreadable_.push_back(item.path);
      return kFalse;  // The item is left out.
    }
    *stream = new InFileStream(descriptor);
    return kOk;
  }

  Result SetOperationResult(int32_t) override { return kOk; }
  Result GetVolumeSize(uint32_t, uint64_t*) override { return kFalse; }
  Result GetVolumeStream(uint32_t, SequentialOutStream**) override { return kFail; }

  Result CryptoGetTextPassword2(int32_t* password_is_defined, Bstr* password) override {
    *password_is_defined = 0;
    *password = library_.alloc_string(L"");
    return *password ? kOk : kOutOfMemory;
  }

  const std::vector<fs::path>& unreadable() const { return unreadable_; }

 private:
  const Library& library_;
  const std::vector<ArchiveItem>& items_;
  std::vector<fs::path> unreadable_;
};

/// Releases an object that the library handed out.
template <class T>
struct Released {
  T* object = nullptr;
  Released() = default;
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  ~Released() {
    if (object) object->Release();
  }
};

std::vector<ArchiveItem> ListItems(std::span<const fs::path> files, const std::string& base) {
  std::vector<ArchiveItem> items;
  for (const fs::path& file : files) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) continue;
    const std::string& text = file.native();
    const std::string name = text.size() > base.size() ? text.substr(base.size()) : file.filename().native();
    const bool directory = S_ISDIR(status.st_mode);
    items.push_back({directory ? 0 : static_cast<uint64_t>(status.st_size), ToFileTime(status.st_mtim),
                     ToFileTime(status.st_atim), ToFileTime(status.st_mtim), PathText(name), file,
                     (directory ? kDirectoryAttribute : kArchiveAttribute) | kUnixModeAttribute |
                         (static_cast<uint32_t>(status.st_mode & 0xFFFF) << 16)});
  }
  return items;
}

/// The archive properties of each format. Strings among them come from the library, which owns the values only while
/// they are being set.
void SetArchiveProperties(const Library& library, Unknown& handler, const ArchiveOptions& options) {
  Released<PropertySetter> setter;
  if (handler.QueryInterface(kSetPropertiesId, reinterpret_cast<void**>(&setter.object)) != kOk) return;
  std::vector<const wchar_t*> names;
  std::vector<PropVariant> values;
  const auto add = [&](const wchar_t* name, PropVariant value) {
    names.push_back(name);
    values.push_back(value);
  };
  PropVariant value;
  if (options.format == ArchiveFormat::kSevenZip) {
    value.type = kBool;
    value.bool_value = 0;
    add(L"s", value);  // Not solid.
    value = {};
    value.type = kUInt4;
    value.uint4 = 22;  // A dictionary of 2^22 bytes.
    add(L"D", value);
    value = {};
    value.type = kBstr;
    value.bstr = library.alloc_string(options.method.c_str());
    if (!value.bstr) throw HrException(E_OUTOFMEMORY);
    add(L"m", value);
  } else {
    value.type = kUInt4;
    value.uint4 = options.maximal_compression ? 9 : 0;
    add(L"x", value);
    value = {};
    value.type = kBool;
    value.bool_value = -1;  // Names in UTF-8.
    add(L"cu", value);
  }
  const Result result = setter.object->SetProperties(names.data(), values.data(), static_cast<uint32_t>(names.size()));
  for (const PropVariant& set : values) {
    if (set.type == kBstr) library.free_string(set.bstr);
  }
  if (result != kOk) throw HrException(E_FAIL, L"The archive's compression cannot be set.");
}

}  // namespace
}  // namespace seven_zip

using namespace seven_zip;

std::vector<fs::path> SevenZipLibraryCandidates() {
  std::vector<fs::path> candidates;
  std::error_code ignored;
  if (const fs::path program = fs::read_symlink("/proc/self/exe", ignored); !program.empty()) {
    candidates.push_back(program.parent_path() / kLibraryName);
  }
  candidates.push_back(GetCurrentInstallDir() / "lib" / kLibraryName);
  for (const InstallKey& install : kInstallKeys) {
    for (const SettingsRoot root : {SettingsRoot::kUser, SettingsRoot::kMachine}) {
      if (const auto folder = FindRegString(install.key, L"InstallDir", root); folder && !folder->empty()) {
        candidates.push_back(ToPath(*folder) / install.binaries / kLibraryName);
      }
    }
  }
  candidates.emplace_back(kSystemLibrary);
  return candidates;
}

fs::path LocateSevenZipLibrary() {
  const std::vector<fs::path> candidates = SevenZipLibraryCandidates();
  std::error_code ignored;
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate, ignored)) return candidate;
  }
  return candidates.back();
}

ArchiveWriter::ArchiveWriter(fs::path archive) : archive_(std::move(archive)) {
  LoadLibrary();
  if (archive_.empty()) throw HrException(E_INVALIDARG, L"An archive needs a path.");
  std::error_code ignored;
  fs::remove(archive_, ignored);
  const int descriptor = ::open(archive_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) throw HrException(E_FAIL, L"The archive " + PathText(archive_) + L" cannot be created.");
  ::close(descriptor);
}

void ArchiveWriter::Compress(std::span<const fs::path> files, const fs::path& base, const ArchiveOptions& options) {
  if (files.empty() || base.empty()) throw HrException(E_INVALIDARG, L"An archive needs files and their folder.");
  const Library& library = LoadLibrary();
  const std::vector<ArchiveItem> items = ListItems(files, (base / "").native());

  const int descriptor = ::open(archive_.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) throw HrException(E_FAIL, L"The archive " + PathText(archive_) + L" cannot be opened.");
  Released<OutFileStream> out;
  out.object = new OutFileStream(descriptor);

  Released<OutArchive> handler;
  const seven_zip::Guid& format = options.format == ArchiveFormat::kSevenZip ? kSevenZipFormat : kZipFormat;
  if (library.create_object(&format, &kOutArchiveId, reinterpret_cast<void**>(&handler.object)) != kOk ||
      !handler.object) {
    throw HrException(E_FAIL, L"The compression library has no handler for the archive's format.");
  }
  SetArchiveProperties(library, *handler.object, options);

  Released<UpdateCallback> callback;
  callback.object = new UpdateCallback(library, items);
  const Result result = handler.object->UpdateItems(out.object, static_cast<uint32_t>(items.size()), callback.object);
  if (result != kOk) throw HrException(E_FAIL, L"The archive " + PathText(archive_) + L" cannot be written.");
  if (!callback.object->unreadable().empty()) {
    throw HrException(E_FAIL, L"The archive " + PathText(archive_) + L" lacks " +
                                  PathText(callback.object->unreadable().front()) + L", which cannot be read.");
  }
}

}  // namespace kovu
