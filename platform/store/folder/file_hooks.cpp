#include "platform/store/folder/file_hooks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/store/errors.h"

namespace kovu::folder {
namespace {

thread_local std::string failure;

void NoteFailure(const char* text) {
  if (failure.empty()) failure = text;
}

void NoteSystemFailure() { NoteFailure(std::generic_category().message(errno).c_str()); }

/// A file as shapelib reaches it. Shapelib seeks before every record it writes, and a dBASE table's records go back
/// over the byte that ends the file, where the C library would empty its buffer at each seek: a seek, a read and a
/// write of the file for every record. Here writes gather in a buffer of their own, which a seek within it or to its
/// end keeps; the buffer goes to the file before anything is read, at a flush and at the close, and a failure then
/// counts as the file's.
class HookedFile {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;

  explicit HookedFile(FILE* file) : file_(file), position_(ftello(file)) {}

  SAOffset Read(void* into, SAOffset size, SAOffset count) {
    WritePending();
    if (!stream_at_position_) Stand();
    const size_t read = std::fread(into, size, count, file_);
    position_ = read == count ? position_ + static_cast<off_t>(read * size) : ftello(file_);
    stream_at_position_ = true;
    return read;
  }

  SAOffset Write(const void* from, SAOffset size, SAOffset count) {
    if (position_ < 0) return 0;
    const off_t end = pending_start_ + static_cast<off_t>(pending_.size());
    if (pending_.empty() || position_ < pending_start_ || position_ > end) {
      WritePending();
      pending_start_ = position_;
    }
    const size_t bytes = size * count;
    const size_t at = position_ - pending_start_;
    if (at + bytes > pending_.size()) pending_.resize(at + bytes);
    std::memcpy(pending_.data() + at, from, bytes);
    position_ += static_cast<off_t>(bytes);
    stream_at_position_ = false;
    if (pending_.size() >= kBufferBytes) WritePending();
    return count;
  }

  SAOffset Seek(SAOffset offset, int whence) {
    if (whence == SEEK_SET) {
      if (static_cast<off_t>(offset) == position_) return 0;
      if (static_cast<off_t>(offset) < 0) return -1;
      position_ = static_cast<off_t>(offset);
      stream_at_position_ = false;
      return 0;
    }
    WritePending();
    if (position_ >= 0 && fseeko(file_, position_, SEEK_SET) != 0) return -1;
    const int result = fseeko(file_, static_cast<off_t>(offset), whence);
    position_ = ftello(file_);
    stream_at_position_ = true;
    return static_cast<SAOffset>(result);
  }

  SAOffset Tell() const { return static_cast<SAOffset>(position_); }

  /// EOF where the buffer could not be written now or before, as the C library answers for its own.
  int Flush() {
    WritePending();
    return std::fflush(file_) != 0 || failed_ ? EOF : 0;
  }

  /// Closes the file; whether it failed, now or at any write before.
  bool Close() {
    WritePending();
    const bool failed_before = failed_ || std::ferror(file_) != 0;
    return std::fclose(file_) == 0 && !failed_before;
  }

 private:
  void Stand() {
    if (position_ >= 0) fseeko(file_, position_, SEEK_SET);
  }

  void WritePending() {
    if (pending_.empty()) return;
    if (fseeko(file_, pending_start_, SEEK_SET) != 0 ||
        std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) {
      failed_ = true;
      NoteSystemFailure();
    }
    pending_.clear();
    stream_at_position_ = false;
  }

  FILE* file_;
  /// Where shapelib stands in the file, or -1 where the C library cannot tell.
  off_t position_;
  /// Whether the C library's stream stands there too, and may read next.
  bool stream_at_position_ = true;
  std::string pending_;
  off_t pending_start_ = 0;
  bool failed_ = false;
};

HookedFile& Hooked(SAFile handle) { return *reinterpret_cast<HookedFile*>(handle); }

int Close(SAFile handle) {
  const std::unique_ptr<HookedFile> hooked(&Hooked(handle));
  if (hooked->Close()) return 0;
  NoteSystemFailure();
  return EOF;
}

SAFile Open(const char* name, const char* access) {
  // A pipe would hold the open until something wrote to it, and a device such as /dev/zero has no end.
  if (struct stat status{}; access[0] == 'r' && stat(name, &status) == 0 && !S_ISREG(status.st_mode)) {
    NoteFailure(("\"" + std::string(std::filesystem::path(name).filename()) + "\" is no file.").c_str());
    return nullptr;
  }
  FILE* file = std::fopen(name, access);
  if (!file) {
    if (access[0] == 'w') NoteSystemFailure();
    return nullptr;
  }
  return reinterpret_cast<SAFile>(new HookedFile(file));
}

SAOffset Read(void* into, SAOffset size, SAOffset count, SAFile handle) {
  return Hooked(handle).Read(into, size, count);
}

SAOffset Write(void* from, SAOffset size, SAOffset count, SAFile handle) {
  return Hooked(handle).Write(from, size, count);
}

SAOffset Seek(SAFile handle, SAOffset offset, int whence) { return Hooked(handle).Seek(offset, whence); }

SAOffset Tell(SAFile handle) { return Hooked(handle).Tell(); }

int Flush(SAFile handle) { return Hooked(handle).Flush(); }

}  // namespace

FileHooks::FileHooks(std::filesystem::path file) : file_(std::move(file)) {
  failure.clear();
  SASetupDefaultHooks(&hooks_);
  hooks_.Error = NoteFailure;
  hooks_.FOpen = Open;
  hooks_.FRead = Read;
  hooks_.FWrite = Write;
  hooks_.FSeek = Seek;
  hooks_.FTell = Tell;
  hooks_.FFlush = Flush;
  hooks_.FClose = Close;
}

void FileHooks::Require(bool succeeded) const {
  if (succeeded && failure.empty()) return;
  Refuse(failure.empty() ? L"it is missing or damaged." : FromUtf8(failure));
}

void FileHooks::Refuse(std::wstring_view reason) const {
  throw HrException(store_error::kStorage, Format(L"The file \"{}\" cannot be used: {}", PathText(file_), reason));
}

}  // namespace kovu::folder
