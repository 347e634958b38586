#include "platform/framework/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <streambuf>
#include <system_error>

#include "platform/com/error.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

/// The error that errno holds.
HrException FileError(const wchar_t* action, const fs::path& path) {
  const std::wstring reason = FromUtf8(std::generic_category().message(errno));
  return HrException(E_FAIL, L"Cannot " + (action + (L" \"" + PathText(path))) + L"\": " + reason + L".");
}

/// Hands what a stream puts out to a file as it comes.
class FileBuffer final : public std::streambuf {
 public:
  explicit FileBuffer(FILE* file) : file_(file) {}

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    return static_cast<std::streamsize>(fwrite(data, 1, static_cast<size_t>(count), file_));
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return fputc(c, file_) == EOF ? traits_type::eof() : c;
  }

 private:
  FILE* file_;
};

/// A name beside `target` for its draft, unlike any that this process gave before.
fs::path DraftName(const fs::path& target) {
  static std::atomic<unsigned> drafts;
  return target.native() + "." + std::to_string(getpid()) + "-" + std::to_string(drafts++) + ".tmp";
}

/// How many names a draft tries: a name that a killed writer of the same process ID left, as an earlier run in a
/// container may, is passed over.
constexpr int kDraftNameTries = 100;

}  // namespace

fs::path ToPath(std::wstring_view text) {
  std::string bytes = ToUtf8(text);
  std::ranges::replace(bytes, '\\', '/');
  return bytes;
}

std::wstring PathText(const fs::path& path) { return FromUtf8(path.native()); }

std::string ReadFile(const fs::path& path) {
  const File file(fopen(path.c_str(), "rbe"), fclose);
  if (!file) throw FileError(L"read", path);
  std::string content;
  char buffer[1 << 16];
  while (const size_t count = fread(buffer, 1, sizeof buffer, file.get())) content.append(buffer, count);
  if (ferror(file.get())) throw FileError(L"read", path);
  return content;
}

void WriteFile(const fs::path& path, std::string_view content) {
  WriteFile(path,
            [content](std::ostream& out) { out.write(content.data(), static_cast<std::streamsize>(content.size())); });
}

void WriteFile(const fs::path& path, const std::function<void(std::ostream&)>& write) {
  FileReplacement file(path);
  write(file.out());
  file.Commit();
}

struct FileReplacement::Draft {
  Draft(const fs::path& path, fs::path target, fs::path draft, FILE* opened, bool named)
      : path(path),
        target(std::move(target)),
        draft(std::move(draft)),
        named(named),
        file(opened, fclose),
        buffer(opened) {}

  /// Gives the unnamed draft its name beside the target, just before it takes the target's place. Where the system
  /// will not link it there, as some sandboxes do not, its bytes go into a named draft.
  bool Name() {
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(file.get()));
    for (int tries = 0; !named && tries < kDraftNameTries; ++tries) {
      if (tries > 0) draft = DraftName(target);
      named = linkat(AT_FDCWD, link.c_str(), AT_FDCWD, draft.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!named && errno != EEXIST) return CopyIntoNamedDraft();
    }
    return named;
  }

  /// Takes the unnamed draft's place with a named copy of it; once it is named, a failure leaves it to be removed.
  bool CopyIntoNamedDraft() {
    const int from = fileno(file.get());
    struct stat status {};
    if (fstat(from, &status) != 0) return false;
    const mode_t mode = status.st_mode & 07777;
    int to = -1;
    for (int tries = 0; to < 0 && tries < kDraftNameTries; ++tries) {
      draft = DraftName(target);
      to = open(draft.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
      if (to < 0 && errno != EEXIST) return false;
    }
    if (to < 0) return false;
    File copy(fdopen(to, "wb"), fclose);
    if (!copy) {
      close(to);
      unlink(draft.c_str());
      return false;
    }
    named = true;
    for (off_t offset = 0; offset < status.st_size;) {
      if (sendfile(to, from, &offset, static_cast<size_t>(status.st_size - offset)) <= 0) return false;
    }
    if (fchmod(to, mode) != 0 || fsync(to) != 0) return false;
    file = std::move(copy);
    return true;
  }

  fs::path path;
  fs::path target;
  fs::path draft;
  /// Whether `draft` names the file on the disk. Until then the system removes it when the writer is killed.
  bool named;
  File file;
  FileBuffer buffer;
  std::ostream out{&buffer};
};

FileReplacement::FileReplacement(const fs::path& path) {
  std::error_code ignored;
  fs::path target = fs::is_symlink(path, ignored) ? fs::weakly_canonical(path) : path;
  fs::path draft = DraftName(target);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  bool named = false;
  // An unnamed draft is named at the commit through /proc; without it, the draft is named from the start.
  int opened = access("/proc/self/fd", X_OK) == 0 ? open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
  if (opened < 0) {
    // A file system without unnamed files gets a named draft.
    for (int tries = 0; opened < 0 && tries < kDraftNameTries; ++tries) {
      if (tries > 0) draft = DraftName(target);
      opened = open(draft.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (opened < 0 && errno != EEXIST) break;
    }
    named = true;
  }
  if (opened < 0) throw FileError(L"write", path);
  File file(fdopen(opened, "wb"), fclose);
  if (!file) {
    const HrException error = FileError(L"write", path);
    close(opened);
    if (named) fs::remove(draft, ignored);
    throw error;
  }
  draft_ = std::make_unique<Draft>(path, std::move(target), std::move(draft), file.get(), named);
  (void)file.release();
}

FileReplacement::~FileReplacement() {
  if (!draft_->file) return;
  draft_->file.reset();
  std::error_code ignored;
  if (draft_->named) fs::remove(draft_->draft, ignored);
}

std::ostream& FileReplacement::out() { return draft_->out; }

void FileReplacement::Commit() {
  Draft& draft = *draft_;
  if (!draft.file) throw HrException(E_UNEXPECTED, L"The file " + PathText(draft.path) + L" is already written.");
  std::error_code ignored;
  FILE* const file = draft.file.get();
  if (draft.out.good() && fflush(file) == 0 && fsync(fileno(file)) == 0) {
    if (const auto old = fs::status(draft.target, ignored); fs::exists(old))
      fchmod(fileno(file), static_cast<mode_t>(old.permissions()));
    if ((draft.named || draft.Name()) && fclose(draft.file.release()) == 0 &&
        rename(draft.draft.c_str(), draft.target.c_str()) == 0)
      return;
  }
  const HrException error = FileError(L"write", draft.path);
  draft.file.reset();
  if (draft.named) fs::remove(draft.draft, ignored);
  throw error;
}

fs::path LibraryPathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info)) throw HrException(E_FAIL, L"The library's own file cannot be found.");
  return fs::weakly_canonical(fs::absolute(info.dli_fname));
}

fs::path GetCurrentInstallDir() {
  static const fs::path kFolder = LibraryPathOf(&kFolder).parent_path().parent_path();
  return kFolder;
}

fs::path ResourceFolder() { return GetCurrentInstallDir() / "share" / "travexor"; }

fs::path GetTempPath() { return fs::temp_directory_path() / ""; }

fs::path LogFilePath(std::wstring_view folder, std::wstring_view name) {
  if (!folder.empty()) return ToPath(folder) / ToPath(name);
  static const fs::path kPrivate = [] {
    std::string path = GetTempPath() / "travexor-log-XXXXXX";
    if (!mkdtemp(path.data())) throw FileError(L"create", path);
    return fs::path(path);
  }();
  return kPrivate / ToPath(name);
}

TemporaryFolder::TemporaryFolder() {
  std::string name = GetTempPath() / "travexor-XXXXXX";
  if (!mkdtemp(name.data())) throw FileError(L"create", name);
  path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace kovu
