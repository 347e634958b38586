#include "platform/framework/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <ranges>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

/// The error that errno holds, or `error`.
HrException FileError(const wchar_t* action, const fs::path& path, int error = errno) {
  const std::wstring reason = FromUtf8(std::generic_category().message(error));
  return HrException(E_FAIL, L"Cannot " + (action + (L" \"" + PathText(path))) + L"\": " + reason + L".");
}

/// Hands what a stream puts out to a file as it comes.
class FileBuffer final : public std::streambuf {
 public:
  explicit FileBuffer(FILE* file) : file_(file) {}

  /// The system's error at the first write that failed, or 0. The stream only turns bad then, and the writer reads
  /// its rows and formats its numbers before it looks, which leaves errno to other calls.
  int error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    // An empty view may have no data at all, which fwrite must not be given.
    if (count == 0) return 0;
    const size_t written = fwrite(data, 1, static_cast<size_t>(count), file_);
    if (written < static_cast<size_t>(count)) Note();
    return static_cast<std::streamsize>(written);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (fputc(c, file_) != EOF) return c;
    Note();
    return traits_type::eof();
  }

 private:
  void Note() {
    if (error_ == 0) error_ = errno;
  }

  FILE* file_;
  int error_ = 0;
};

/// The longest name of one step that the system takes where a folder does not say.
constexpr size_t kUsualNameLimit = 255;

/// The longest name of one step in the folder `where`, as named from `folder`.
size_t NameLimit(const HeldFolder& folder, const fs::path& where) {
  const long limit = folder.descriptor() != AT_FDCWD && where == "." ? fpathconf(folder.descriptor(), _PC_NAME_MAX)
                                                                     : pathconf(where.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : kUsualNameLimit;
}

constexpr uint32_t kFnvStart = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

/// The inverse of an odd number modulo 2^32, by Newton's steps, each of which doubles the bits that are right.
constexpr uint32_t InverseOf(uint32_t odd) {
  uint32_t inverse = odd;
  for (int step = 0; step < 5; ++step) inverse *= 2 - odd * inverse;
  return inverse;
}
constexpr uint32_t kFnvPrimeInverse = InverseOf(kFnvPrime);
static_assert(kFnvPrime * kFnvPrimeInverse == 1);

/// One byte of FNV-1a, and the same step taken back: each byte's step is one to one, so a hash can be followed back.
uint32_t FnvAhead(uint32_t hash, char byte) { return (hash ^ static_cast<uint8_t>(byte)) * kFnvPrime; }
uint32_t FnvBack(uint32_t hash, char byte) { return (hash * kFnvPrimeInverse) ^ static_cast<uint8_t>(byte); }

uint32_t FnvHash(std::string_view bytes, uint32_t hash = kFnvStart) {
  for (const char byte : bytes) hash = FnvAhead(hash, byte);
  return hash;
}

/// What a name cut short ends with: "~" and the FNV-1a hash of the whole name, so that two long names with the same
/// start still give different names.
std::string ShortenedMark(std::string_view name) { return fmt::format("~{:08x}", FnvHash(name)); }

/// The size of `ShortenedMark`: "~" and eight digits.
constexpr size_t kMarkSize = 9;
/// The digits of `ShortenedMark`, and of the numbers that `IsDraftOfNumbered` looks for.
constexpr std::string_view kHexDigits = "0123456789abcdef";

bool IsHexDigit(char c) { return kHexDigits.find(c) != kHexDigits.npos; }

/// `name` followed by `suffix`, or, where that passes `limit`, as much of the start of `name` as leaves room for its
/// mark and `suffix`, cut before a character and not within one.
std::string NameWithin(std::string_view name, std::string_view suffix, size_t limit) {
  if (name.size() + suffix.size() <= limit) return std::string(name).append(suffix);
  const std::string mark = ShortenedMark(name);
  size_t kept = std::min(name.size(), limit - std::min(limit, mark.size() + suffix.size()));
  while (kept > 0 && (static_cast<uint8_t>(name[kept]) & 0xC0) == 0x80) --kept;
  return std::string(name.substr(0, kept)).append(mark).append(suffix);
}

/// What follows the name of a file in the name of its draft.
constexpr std::string_view kDraftEnd = ".tmp";

/// Every hash that `count` hexadecimal digits lead to from `hash` by `step`, ahead or back.
std::vector<uint32_t> HashesThroughHexDigits(uint32_t hash, size_t count, uint32_t (*step)(uint32_t, char)) {
  std::vector<uint32_t> hashes{hash};
  for (; count > 0; --count) {
    std::vector<uint32_t> next;
    next.reserve(hashes.size() * kHexDigits.size());
    for (const uint32_t each : hashes)
      for (const char digit : kHexDigits) next.push_back(step(each, digit));
    hashes = std::move(next);
  }
  return hashes;
}

/// Whether some `count` hexadecimal digits take FNV-1a from the hash `from` to the hash `to`. The two halves meet in
/// the middle, so that eight digits take twice 16^4 steps, not 16^8.
bool HexDigitsLead(uint32_t from, uint32_t to, size_t count) {
  std::vector<uint32_t> ahead = HashesThroughHexDigits(from, count / 2, FnvAhead);
  std::ranges::sort(ahead);
  return std::ranges::any_of(HashesThroughHexDigits(to, count - count / 2, FnvBack),
                             [&](uint32_t met) { return std::ranges::binary_search(ahead, met); });
}

/// What a draft's name keeps of its file's name: the whole name, or a start of it and its mark; nothing for the name
/// of no draft.
std::optional<std::string_view> DraftStem(std::string_view name) {
  if (!name.ends_with(kDraftEnd)) return std::nullopt;
  name.remove_suffix(kDraftEnd.size());
  // The draft's own part: "." and the writer's process ID, "-" and its count of drafts.
  const size_t dot = name.rfind('.');
  const size_t dash = name.rfind('-');
  const auto is_number = [](std::string_view digits) {
    return !digits.empty() && std::ranges::all_of(digits, [](char c) { return std::isdigit(static_cast<uint8_t>(c)); });
  };
  if (dot == name.npos || dash == name.npos || dash < dot || !is_number(name.substr(dot + 1, dash - dot - 1)) ||
      !is_number(name.substr(dash + 1)))
    return std::nullopt;
  return name.substr(0, dot);
}

/// A name beside `target` for its draft, unlike any that this process gave before, that its folder takes however long
/// the name of `target` is.
fs::path DraftName(const fs::path& target, size_t limit) {
  static std::atomic<unsigned> drafts;
  const std::string suffix = "." + std::to_string(getpid()) + "-" + std::to_string(drafts++) + std::string(kDraftEnd);
  return target.parent_path() / NameWithin(target.filename().native(), suffix, limit);
}

/// How many names a draft tries: a name that a killed writer of the same process ID left, as an earlier run in a
/// container may, is passed over.
constexpr int kDraftNameTries = 100;

/// Whether `name` is one step below a folder: not empty, no "." or "..", no "/", and no NUL, which would end the name
/// that the system sees early, as at "..".
bool IsOneStep(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos && name.find('\0') == name.npos;
}

/// A new file in `folder` under a draft name beside `target`, which `draft` then holds; -1 with errno when there is
/// none.
int OpenNamedDraft(const HeldFolder& folder, const fs::path& target, size_t limit, fs::path& draft, mode_t mode) {
  int opened = -1;
  for (int tries = 0; opened < 0 && tries < kDraftNameTries; ++tries) {
    draft = DraftName(target, limit);
    opened = openat(folder.descriptor(), draft.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, mode);
    if (opened < 0 && errno != EEXIST) break;
  }
  return opened;
}

/// Refuses to write `path` where `name`, named from `folder`, is there and is neither a plain file nor a folder, such
/// as a pipe or a device: a draft renamed over it would put a plain file in its place. A folder fails at the rename, as
/// it would be replaced by none.
void RefuseOtherThanFile(int folder, const fs::path& name, const fs::path& path) {
  struct stat status {};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode))
    throw HrException(E_INVALIDARG, L"Cannot write \"" + PathText(path) + L"\": it is no file.");
}

}  // namespace

fs::path ToPath(std::wstring_view text) {
  std::string bytes = ToUtf8(text);
  std::ranges::replace(bytes, '\\', '/');
  return bytes;
}

std::wstring PathText(const fs::path& path) { return FromUtf8(path.native()); }

fs::path PathBeside(const fs::path& file, std::string_view suffix) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  return file.parent_path() / NameWithin(file.filename().native(), suffix, NameLimit(HeldFolder(), folder));
}

bool IsDraftOf(std::string_view name, std::string_view file) {
  std::optional<std::string_view> stem = DraftStem(name);
  if (!stem) return false;
  if (*stem == file) return true;
  const std::string mark = ShortenedMark(file);
  if (!stem->ends_with(mark)) return false;
  stem->remove_suffix(mark.size());
  return stem->size() < file.size() && file.starts_with(*stem);
}

bool IsDraftOfNumbered(std::string_view name, std::string_view before, size_t digits, std::string_view after) {
  assert(digits <= 8);
  const std::optional<std::string_view> stem = DraftStem(name);
  if (!stem) return false;
  const size_t whole = before.size() + digits + after.size();
  // Whether `start` begins the name of such a file.
  const auto begins = [&](std::string_view start) {
    for (size_t at = 0; at < start.size(); ++at) {
      const bool fits = at < before.size()            ? start[at] == before[at]
                        : at < before.size() + digits ? IsHexDigit(start[at])
                                                      : start[at] == after[at - before.size() - digits];
      if (!fits) return false;
    }
    return true;
  };
  if (stem->size() == whole && begins(*stem)) return true;
  if (stem->size() < kMarkSize || (*stem)[stem->size() - kMarkSize] != '~') return false;
  const std::string_view start = stem->substr(0, stem->size() - kMarkSize);
  const std::string_view mark = stem->substr(start.size() + 1);
  uint32_t to = 0;
  if (!std::ranges::all_of(mark, IsHexDigit) ||
      std::from_chars(mark.data(), mark.data() + mark.size(), to, 16).ec != std::errc() || start.size() >= whole ||
      !begins(start))
    return false;
  // The digits that the start shows take the hash on from `before`; the mark, followed back over `after`, is where
  // the digits that it hides must take it.
  const std::string_view shown = start.substr(std::min(start.size(), before.size()), digits);
  for (const char byte : std::views::reverse(after)) to = FnvBack(to, byte);
  return HexDigitsLead(FnvHash(shown, FnvHash(before)), to, digits - shown.size());
}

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

bool WriteNewFile(const fs::path& path, std::string_view content) {
  // A link there has the name, whether or not it leads to a file.
  if (std::error_code unseen; fs::symlink_status(path, unseen).type() != fs::file_type::not_found) return false;
  FileReplacement file(path);
  file.out().write(content.data(), static_cast<std::streamsize>(content.size()));
  return file.CommitAsNew();
}

void WriteFile(const HeldFolder& folder, std::string_view name, std::string_view content) {
  FileReplacement file(folder, name);
  file.out().write(content.data(), static_cast<std::streamsize>(content.size()));
  file.Commit();
}

struct HeldFolder::Descriptor {
  explicit Descriptor(int value) : value(value) {}
  Descriptor(const Descriptor&) = delete;
  ~Descriptor() { close(value); }
  int value;
};

HeldFolder::HeldFolder(int opened, fs::path path)
    : descriptor_(std::make_shared<const Descriptor>(opened)), path_(std::move(path)) {}

HeldFolder HeldFolder::Open(const fs::path& path) {
  const int opened = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) throw FileError(L"open the folder", path);
  return HeldFolder(opened, path);
}

HeldFolder HeldFolder::Below(std::string_view name) const {
  const std::string step(name);
  const fs::path path = path_ / step;
  if (!IsOneStep(step)) {
    throw HrException(E_INVALIDARG,
                      L"\"" + PathText(path) + L"\" is no name of a folder in \"" + PathText(path_) + L"\".");
  }
  if (mkdirat(descriptor(), step.c_str(), 0777) != 0 && errno != EEXIST) throw FileError(L"create the folder", path);
  const int opened = openat(descriptor(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) {
    struct stat status {};
    if (fstatat(descriptor(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode))
      throw FileError(L"open the folder", path);
    throw HrException(E_INVALIDARG, L"Cannot open the folder \"" + PathText(path) + L"\": it is " +
                                        (S_ISLNK(status.st_mode) ? L"a link." : L"no folder."));
  }
  return HeldFolder(opened, path);
}

int HeldFolder::descriptor() const { return descriptor_ ? descriptor_->value : AT_FDCWD; }

/// The draft and the target are named from `folder`: by whole paths in the working folder, or by one step in a held
/// one.
struct FileReplacement::Draft {
  Draft(HeldFolder folder, const fs::path& path, fs::path target, size_t limit, fs::path draft, FILE* opened,
        bool named)
      : folder(std::move(folder)),
        path(path),
        target(std::move(target)),
        limit(limit),
        draft(std::move(draft)),
        named(named),
        file(opened, fclose),
        buffer(opened) {}

  /// Gives the unnamed draft its name beside the target, just before it takes the target's place. Where the system
  /// will not link it there, as some sandboxes do not, its bytes go into a named draft.
  bool Name() {
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(file.get()));
    for (int tries = 0; !named && tries < kDraftNameTries; ++tries) {
      draft = DraftName(target, limit);
      named = linkat(AT_FDCWD, link.c_str(), folder.descriptor(), draft.c_str(), AT_SYMLINK_FOLLOW) == 0;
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
    const int to = OpenNamedDraft(folder, target, limit, draft, mode);
    if (to < 0) return false;
    File copy(fdopen(to, "wb"), fclose);
    if (!copy) {
      close(to);
      RemoveNamedDraft();
      return false;
    }
    named = true;
    // Each call moves at most about 2 GB, and may move less; the offset says how far it came.
    for (off_t offset = 0; offset < status.st_size;) {
      if (sendfile(to, from, &offset, static_cast<size_t>(status.st_size - offset)) <= 0) return false;
    }
    if (fchmod(to, mode) != 0 || fsync(to) != 0) return false;
    file = std::move(copy);
    return true;
  }

  void RemoveNamedDraft() const { unlinkat(folder.descriptor(), draft.c_str(), 0); }

  /// Throws the error of the first write that failed, or else the one that errno holds, once the draft is gone.
  [[noreturn]] void GiveUp() {
    const HrException error = FileError(L"write", path, buffer.error() != 0 ? buffer.error() : errno);
    file.reset();
    if (named) RemoveNamedDraft();
    throw error;
  }

  HeldFolder folder;
  fs::path path;
  fs::path target;
  /// The longest name that the folder of `target` takes.
  size_t limit;
  fs::path draft;
  /// Whether `draft` names the file on the disk. Until then the system removes it when the writer is killed.
  bool named;
  File file;
  FileBuffer buffer;
  std::ostream out{&buffer};
};

void RefuseToReplaceOtherThanFile(const fs::path& path) {
  std::error_code ignored;
  const fs::path target = fs::is_symlink(path, ignored) ? fs::weakly_canonical(path, ignored) : path;
  RefuseOtherThanFile(AT_FDCWD, target, path);
}

FileReplacement::FileReplacement(const fs::path& path) {
  std::error_code ignored;
  RefuseToReplaceOtherThanFile(path);
  fs::path target = fs::is_symlink(path, ignored) ? fs::weakly_canonical(path) : path;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Start(HeldFolder(), path, std::move(target), folder);
}

FileReplacement::FileReplacement(const HeldFolder& folder, std::string_view name) {
  const fs::path path = folder.path() / std::string(name);
  if (!IsOneStep(name))
    throw HrException(E_INVALIDARG, L"\"" + PathText(path) + L"\" is no name of a file in its folder.");
  struct stat status {};
  if (fstatat(folder.descriptor(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      (S_ISLNK(status.st_mode) || S_ISDIR(status.st_mode))) {
    throw HrException(E_INVALIDARG, L"Cannot write \"" + PathText(path) + L"\": it is " +
                                        (S_ISLNK(status.st_mode) ? L"a link." : L"a folder."));
  }
  RefuseOtherThanFile(folder.descriptor(), std::string(name), path);
  Start(folder, path, std::string(name), ".");
}

void FileReplacement::Start(HeldFolder folder, const fs::path& path, fs::path target, const fs::path& where) {
  fs::path draft;
  bool named = false;
  const size_t limit = NameLimit(folder, where);
  // An unnamed draft is named at the commit through /proc; without it, the draft is named from the start.
  int opened = access("/proc/self/fd", X_OK) == 0
                   ? openat(folder.descriptor(), where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)
                   : -1;
  if (opened < 0) {
    // A file system without unnamed files gets a named draft.
    opened = OpenNamedDraft(folder, target, limit, draft, 0666);
    named = true;
  }
  if (opened < 0) throw FileError(L"write", path);
  File file(fdopen(opened, "wb"), fclose);
  if (!file) {
    const HrException error = FileError(L"write", path);
    close(opened);
    if (named) unlinkat(folder.descriptor(), draft.c_str(), 0);
    throw error;
  }
  draft_ =
      std::make_unique<Draft>(std::move(folder), path, std::move(target), limit, std::move(draft), file.get(), named);
  (void)file.release();
}

FileReplacement::~FileReplacement() {
  if (!draft_->file) return;
  draft_->file.reset();
  if (draft_->named) draft_->RemoveNamedDraft();
}

std::ostream& FileReplacement::out() { return draft_->out; }

void FileReplacement::Flush() {
  Draft& draft = *draft_;
  if (!draft.file) throw HrException(E_UNEXPECTED, L"The file " + PathText(draft.path) + L" is already written.");
  FILE* const file = draft.file.get();
  if (!draft.out.good() || fflush(file) != 0 || fsync(fileno(file)) != 0) draft.GiveUp();
}

void FileReplacement::Commit() {
  Flush();
  Draft& draft = *draft_;
  FILE* const file = draft.file.get();
  const int folder = draft.folder.descriptor();
  // Only a file's own mode is kept: a link put at the target meanwhile is replaced, and what it leads to lends
  // nothing. A link at a path was followed to its file already.
  if (struct stat old{}; fstatat(folder, draft.target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
    fchmod(fileno(file), old.st_mode & 07777);
  if ((draft.named || draft.Name()) && fclose(draft.file.release()) == 0 &&
      renameat(folder, draft.draft.c_str(), folder, draft.target.c_str()) == 0)
    return;
  draft.GiveUp();
}

bool FileReplacement::CommitAsNew() {
  Flush();
  Draft& draft = *draft_;
  const int folder = draft.folder.descriptor();
  if (!(draft.named || draft.Name()) || fclose(draft.file.release()) != 0) draft.GiveUp();
  const char* const from = draft.draft.c_str();
  const char* const to = draft.target.c_str();
  // One step where the file system can, else a second name that only one writer can give, then the draft's taken away.
  int error = renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
  if (error == 0) return true;
  if (error == EINVAL || error == ENOSYS) {
    error = linkat(folder, from, folder, to, 0) == 0 ? 0 : errno;
    // A file system with neither, as some shared folders of virtual machines and some network mounts, is written as
    // any file is, once nothing is seen at the name: two writers that look at the same moment may both pass there.
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
      struct stat there {};
      error = fstatat(folder, to, &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : errno;
      if (error == ENOENT) error = renameat(folder, from, folder, to) == 0 ? 0 : errno;
      if (error == 0) return true;
    }
  }
  if (error == 0 || error == EEXIST) {
    draft.RemoveNamedDraft();
    return error == 0;
  }
  errno = error;
  draft.GiveUp();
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

fs::path GetTempPath() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (!error) return folder / "";
  // The library says why, but not which folder: the first of these variables that is set names it.
  std::wstring named = L"\"/tmp\"";
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(variable)) {
      named = Format(L"\"{}\", which {} names,", FromUtf8(value), FromUtf8(variable));
      break;
    }
  }
  throw HrException(E_FAIL,
                    Format(L"The folder for temporary files {} cannot be used: {}.", named, FromUtf8(error.message())));
}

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
