#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// Paths, whole files, and the folders that the product uses.
namespace kovu {

/// The path that a text names. Both "/" and "\" separate.
std::filesystem::path ToPath(std::wstring_view text);
std::wstring PathText(const std::filesystem::path& path);

/// The path of `file` followed by `suffix`, for a file kept beside it such as a draft. Where that name is longer than
/// its folder takes, only a start of the name of `file` is kept, cut between two characters, and followed by "~" and a
/// hash of the whole name, so that two long names with the same start still give two names.
std::filesystem::path PathBeside(const std::filesystem::path& file, std::string_view suffix);
/// Whether `name` is one that `FileReplacement` gives a draft of the file `file` in the same folder, in this process or
/// another; both are one step. A cleanup finds the drafts of a killed writer with it.
bool IsDraftOf(std::string_view name, std::string_view file);
/// Whether `name` is, as `IsDraftOf` tells, a draft of a file named `before`, then `digits` lower-case hexadecimal
/// digits, then `after`, for any such digits; `digits` is at most 8. A cleanup finds the drafts of files numbered so
/// with it without knowing their numbers, also where a draft keeps too short a start of the name to show its number:
/// then the hash that ends the draft's name is all that tells it, and a draft of another file with the same start may
/// be taken for one as well.
bool IsDraftOfNumbered(std::string_view name, std::string_view before, size_t digits, std::string_view after);

/// Each throws an error that names the file.
std::string ReadFile(const std::filesystem::path& path);
/// Replaces the file in one step, so that a reader or a crash sees the old content or the new.
void WriteFile(const std::filesystem::path& path, std::string_view content);
/// The same with the content that `write` puts out, which goes to the disk as it comes, so that a large file is never
/// all in memory. If `write` throws, the file stays as it was.
void WriteFile(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write);
/// Writes the new file `path` in one step, as `FileReplacement::CommitAsNew` does: false when something has its name
/// already, which is left as it was.
bool WriteNewFile(const std::filesystem::path& path, std::string_view content);

/// Throws E_INVALIDARG with an error that names `path` where a pipe or a device is there, or where a link there leads:
/// a file renamed over it would put a plain file in its place. A writer that renames its own draft over a path that it
/// was given calls it first; `FileReplacement` does so itself.
void RefuseToReplaceOtherThanFile(const std::filesystem::path& path);

/// A folder held open, so that the names below it are found from it and not by a path that a link could turn
/// elsewhere. Copies share the folder; it closes with the last of them. Made without a path, it is the working folder.
class HeldFolder {
 public:
  HeldFolder() = default;
  /// The folder at `path`, which may be reached through links. Throws an error that names it.
  static HeldFolder Open(const std::filesystem::path& path);

  /// The folder `name` in this one, made when there is none. `name` is one step, no "/" and no "..". Throws an error
  /// that names it, E_INVALIDARG when it is a link, as a link could lead outside this folder, or no folder.
  HeldFolder Below(std::string_view name) const;

  /// The descriptor that the system's "...at" calls take.
  int descriptor() const;
  /// For messages only; the folder may have moved since.
  const std::filesystem::path& path() const { return path_; }

 private:
  struct Descriptor;
  /// Takes over the descriptor `opened`.
  HeldFolder(int opened, std::filesystem::path path);

  std::shared_ptr<const Descriptor> descriptor_;
  std::filesystem::path path_;
};

/// The same for the file `name` in `folder`, where `name` is one step. A link or a folder of that name is refused with
/// E_INVALIDARG and an error that names it, and a link is never followed.
void WriteFile(const HeldFolder& folder, std::string_view name, std::string_view content);

/// A draft of `path` in its folder, that takes the place of `path` in one step at `Commit`, so that a reader or a crash
/// sees the old content or the new. Dropped without a commit, it leaves `path` as it was. The draft has no name until
/// the commit, so that the system removes it when the writer is killed; on a file system without unnamed files it is
/// written under a name of its own beside `path`. That name is `path`'s followed by the writer's own part, and holds
/// only a start of it where the folder would not take it whole, as `PathBeside` cuts names; `IsDraftOf` tells it.
class FileReplacement {
 public:
  /// Throws an error that names `path` when the draft cannot be made. A pipe or a device at `path`, or where a link
  /// there leads, is refused with E_INVALIDARG, since the file written would take its place.
  explicit FileReplacement(const std::filesystem::path& path);
  /// The same for the file `name` in `folder`, where `name` is one step. A link, a folder, a pipe or a device of that
  /// name is refused with E_INVALIDARG and an error that names it, and a link is never followed.
  FileReplacement(const HeldFolder& folder, std::string_view name);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  /// Goes to the disk as it comes, so that a large file is never all in memory.
  std::ostream& out();
  /// Puts what was written on the disk, without the draft taking the place of `path` yet, so that several files can
  /// be known whole before any of them does. Throws as Commit does, and the draft is then given up.
  void Flush();
  /// Throws an error that names `path` when the content is not all on the disk, and leaves `path` as it was then.
  void Commit();
  /// The same, but the draft takes the name `path` only where nothing has it yet, as a writer of numbered names needs
  /// against another process that takes the same number at the same moment: false when something has it, which is
  /// left as it was, and the draft is then given up. On a file system that can neither rename without replacing nor
  /// link, it is written as `Commit` writes it once nothing is seen at `path`, and there that guard is lost.
  bool CommitAsNew();

 private:
  /// Opens the draft in `where`, the folder of `target` as named from `folder`.
  void Start(HeldFolder folder, const std::filesystem::path& path, std::filesystem::path target,
             const std::filesystem::path& where);

  struct Draft;
  std::unique_ptr<Draft> draft_;
};

/// The file of the shared library that a function or a constant belongs to.
std::filesystem::path LibraryPathOf(const void* address);

/// The folder that holds `bin` and `lib`, built or installed.
std::filesystem::path GetCurrentInstallDir();

/// The product's resources: solver configuration, directions texts, style sheets.
std::filesystem::path ResourceFolder();

/// The system's folder for temporary files. Its text ends with a separator.
std::filesystem::path GetTempPath();

/// Where a log or statistics file of that name goes: into the folder that a setting names, whether or not its text
/// ends with a separator, or, without one, into a private folder of this process that is made under the temporary
/// folder on first use and stays afterwards.
std::filesystem::path LogFilePath(std::wstring_view folder, std::wstring_view name);

/// A fresh private folder, removed with all that it holds when this goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kovu
