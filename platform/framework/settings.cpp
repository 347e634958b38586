/*
 * Looks settings up in JSON files, lays values of this process over the user's, and writes edits
 * back to the user's file. The typed getters go through FindSetting, which for the user's root
 * asks the live ScopedSetting objects first and then a cached tree, read again when the file's
 * stamp differs. One mutex guards the caches, the list of scopes and the notices of unusable
 * values. It is not recursive, so code that holds it must not call a function that locks it.
 * EditUserSettings works on the file itself and drops the cached tree after writing.
 */
#include "platform/framework/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <ranges>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/delimited_list.h"
#include "platform/framework/files.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;

std::vector<std::wstring> KeyNames(std::wstring_view key) { return DelimitedList(key, L"\\"); }

/// The name as the object already spells it.
std::wstring Spelling(const Json& object, std::wstring_view name) {
  // Without this, setting "threadcount" where the file has "ThreadCount" would add a second member
  // that differs only in case.
  for (const auto& member : object.members()) {
    if (EqualsNoCase(member.first, name)) return member.first;
  }
  return std::wstring(name);
}

const Json* FindKey(const Json& root, std::span<const std::wstring> names) {
  const Json* key = &root;
  for (const std::wstring& name : names) key = key ? key->FindNoCase(name) : nullptr;
  return key;
}

Json& OpenKey(Json& root, std::span<const std::wstring> names) {
  Json* key = &root;
  for (const std::wstring& name : names) {
    // A key that is there is entered under its own spelling. A null member becomes an object, so
    // that the next name can go into it.
    key = &key->Member(Spelling(*key, name));
    if (key->IsNull()) *key = Json::Object();
  }
  return *key;
}

fs::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

/// Makes `folder` and those above it that are not there, each its user's alone whatever the umask: in a folder that
/// others could write, they could put a settings file of their own in the place of the user's.
void MakePrivateFolders(const fs::path& folder) {
  std::error_code unreadable;
  if (fs::is_directory(folder, unreadable)) return;
  MakePrivateFolders(folder.parent_path());
  if (mkdir(folder.c_str(), 0700) == 0) return;
  const int reason = errno;
  // Another process may have made the folder between the check above and mkdir. That counts as
  // success; a file of that name does not.
  if (reason == EEXIST && fs::is_directory(folder, unreadable)) return;
  throw HrException(E_FAIL, Format(L"Cannot create the folder \"{}\": {}.", PathText(folder),
                                   FromUtf8(std::generic_category().message(reason))));
}

/// Empty when the user has no home.
fs::path SettingsPath(SettingsRoot root) {
  constexpr char kFile[] = "travexor/settings.json";
  if (root == SettingsRoot::kMachine) return fs::path("/etc") / kFile;
  if (fs::path named = FromEnvironment("TRAVEXOR_SETTINGS"); !named.empty()) return named;
  // A folder from the current one is none: the settings would change with the folder that a command runs in.
  if (const fs::path folder = FromEnvironment("XDG_CONFIG_HOME"); folder.is_absolute()) return folder / kFile;
  const fs::path home = FromEnvironment("HOME");
  return home.is_absolute() ? home / ".config" / kFile : fs::path();
}

/// The settings of one root as they were last read.
class CachedSettings {
 public:
  const SettingsTree& Current(const fs::path& path) {
    std::error_code missing;
    // For a missing file both calls report failure values rather than throw, so its appearing or
    // vanishing changes the stamp too. The path is part of it because the environment may name
    // another file later.
    const Stamp stamp(path, fs::last_write_time(path, missing), fs::file_size(path, missing));
    // The new stamp is stored before the file is read, so a file that proves unusable is not
    // parsed again until it changes.
    if (std::exchange(stamp_, stamp) != stamp) {
      problem_.clear();
      tree_ = SettingsTree(missing ? Json() : ReadOrNull(path));
    }
    return tree_;
  }

  /// Why the file was not used when it was last read; empty if it was, or if there is none.
  const std::wstring& problem() const { return problem_; }

  // No file has the empty stamp, so the next Current reads again. A rewrite of equal size within
  // one tick of the file's clock could otherwise go unseen.
  void Forget() { stamp_ = {}; }

 private:
  using Stamp = std::tuple<fs::path, fs::file_time_type, uintmax_t>;

  Json ReadOrNull(const fs::path& path) {
    try {
      Json root = Json::ParseUtf8(ReadFile(path));
      if (root.IsObject() || root.IsNull()) return root;
      problem_ = Format(L"The settings in \"{}\" are not used. The file does not hold a JSON object.", PathText(path));
    } catch (const HrException& error) {
      problem_ = Format(L"The settings in \"{}\" are not used. {}", PathText(path),
                        Json::RefusalWithoutText(error.GetErrorDescription()));
    }
    return {};
  }

  Stamp stamp_;
  std::wstring problem_;
  SettingsTree tree_{Json()};
};

struct Settings {
  std::mutex mutex;
  CachedSettings user;
  CachedSettings machine;
  std::vector<const ScopedSetting*> scoped;
  /// Unusable values, each as it was told, and those not yet taken.
  std::set<std::wstring> told;
  std::vector<std::wstring> untaken;
};

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

// Returns a copy, because a pointer into the cached tree could dangle once the lock is released
// and another thread makes Current replace the tree. Null stands for not found.
Json FindSetting(std::wstring_view key, std::wstring_view name, SettingsRoot root) {
  Settings& settings = TheSettings();
  const std::lock_guard lock(settings.mutex);
  if (root == SettingsRoot::kUser) {
    // The newest scope that has the value wins. One that lacks it lets older scopes and then the
    // file answer, so a scope hides single values, not whole keys.
    for (const ScopedSetting* scoped : std::views::reverse(settings.scoped)) {
      if (const Json* value = scoped->Find(key, name)) return *value;
    }
  }
  CachedSettings& cached = root == SettingsRoot::kUser ? settings.user : settings.machine;
  const Json* value = cached.Current(SettingsPath(root)).Find(key, name);
  return value ? *value : Json();
}

void NoteUnusableNumber(std::wstring_view key, std::wstring_view name, const Json& value, std::wstring_view wanted) {
  NoteUnusableSetting(Format(L"The setting \"{}\" is {}, which is {}, and is not used.", SettingName(key, name),
                             value.ToString(), wanted));
}

}  // namespace

std::wstring SettingName(std::wstring_view key, std::wstring_view name) {
  return std::wstring(key).append(key.ends_with(L'\\') ? L"" : L"\\").append(name);
}

void NoteUnusableSetting(std::wstring text) {
  Settings& settings = TheSettings();
  const std::lock_guard lock(settings.mutex);
  // The text itself decides what was told: the same setting with another bad value makes a new
  // notice. Taking the notices does not clear `told`.
  if (settings.told.insert(text).second) settings.untaken.push_back(std::move(text));
}

std::vector<std::wstring> TakeUnusableSettings() {
  Settings& settings = TheSettings();
  const std::lock_guard lock(settings.mutex);
  return std::exchange(settings.untaken, {});
}

void ForgetUnusableSettings() {
  Settings& settings = TheSettings();
  const std::lock_guard lock(settings.mutex);
  settings.told.clear();
  settings.untaken.clear();
}

std::vector<std::wstring> SettingsFileProblems() {
  Settings& settings = TheSettings();
  const std::lock_guard lock(settings.mutex);
  std::vector<std::wstring> problems;
  for (const SettingsRoot root : {SettingsRoot::kUser, SettingsRoot::kMachine}) {
    CachedSettings& cached = root == SettingsRoot::kUser ? settings.user : settings.machine;
    cached.Current(SettingsPath(root));
    if (!cached.problem().empty()) problems.push_back(cached.problem());
  }
  return problems;
}

std::optional<int32_t> FindRegInt(std::wstring_view key, std::wstring_view name, SettingsRoot root) {
  const Json value = FindSetting(key, name, root);
  if (value.IsBool()) return value.AsBool();
  if (value.IsNull()) return std::nullopt;
  const std::optional<int64_t> number = ParseInteger(value.IsString() ? value.AsString() : value.ToString());
  if (!number || !(std::in_range<int32_t>(*number) || std::in_range<uint32_t>(*number))) {
    NoteUnusableNumber(key, name, value, L"no whole number of 32 bits");
    return std::nullopt;
  }
  // A value above 2147483647 becomes the negative number with the same 32 bits, so 4294967295
  // gives -1.
  return static_cast<int32_t>(*number);
}

std::optional<std::wstring> FindRegString(std::wstring_view key, std::wstring_view name, SettingsRoot root) {
  const Json value = FindSetting(key, name, root);
  if (value.IsString()) return value.AsString();
  return value.IsNumber() ? std::optional(value.ToString()) : std::nullopt;
}

int32_t GetRegInt(std::wstring_view key, std::wstring_view name, int32_t fallback, SettingsRoot root) {
  return FindRegInt(key, name, root).value_or(fallback);
}

std::wstring GetRegString(std::wstring_view key, std::wstring_view name, std::wstring_view fallback,
                          SettingsRoot root) {
  return FindRegString(key, name, root).value_or(std::wstring(fallback));
}

const Json* SettingsTree::Find(std::wstring_view key, std::wstring_view name) const {
  const Json* found = FindKey(root_, KeyNames(key));
  return found ? found->FindNoCase(name) : nullptr;
}

void SettingsTree::CreateKey(std::wstring_view key) { OpenKey(root_, KeyNames(key)); }

void SettingsTree::Set(std::wstring_view key, std::wstring_view name, Json value) {
  Json& opened = OpenKey(root_, KeyNames(key));
  opened.Set(Spelling(opened, name), std::move(value));
}

bool SettingsTree::DeleteKey(std::wstring_view key) {
  const std::vector<std::wstring> names = KeyNames(key);
  // The check comes first because OpenKey would create keys that are missing. An empty path is
  // refused, as the root has no parent to be removed from.
  if (names.empty() || !FindKey(root_, names)) return false;
  Json& parent = OpenKey(root_, std::span(names).first(names.size() - 1));
  return parent.Remove(Spelling(parent, names.back()));
}

void EditUserSettings(const std::function<void(SettingsTree&)>& edit) {
  // Editors in this process take turns, or one could overwrite another's change. The mutex is
  // apart from the settings' own, so `edit` may call the getters; it must not call
  // EditUserSettings, which would lock this one twice.
  static std::mutex editing;
  const std::lock_guard one_editor(editing);
  const fs::path path = SettingsPath(SettingsRoot::kUser);
  if (path.empty()) throw HrException(E_FAIL, L"There is no folder for the user's settings.");
  const bool existed = fs::exists(path);
  // Parsed from the file and not taken from the cache, which turns an unusable file into a null
  // tree: saving that would wipe the user's settings. Here the exception comes before anything is
  // written.
  SettingsTree tree(existed ? Json::ParseUtf8(ReadFile(path)) : Json::Object());
  edit(tree);
  // Made absolute because MakePrivateFolders climbs until it meets a folder that exists, and a
  // bare file name has an empty parent.
  MakePrivateFolders(fs::absolute(path).parent_path());
  WriteFile(path, tree.root().ToUtf8(2) + "\n");
  // A file made here is its user's alone, whatever the umask, since it may come to hold secrets such as a portal's
  // token; one that was there keeps its own mode.
  if (!existed) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

  const std::lock_guard lock(TheSettings().mutex);
  TheSettings().user.Forget();
}

ScopedSetting::ScopedSetting(std::wstring_view key, std::wstring_view name, Json value) {
  tree_.Set(key, name, std::move(value));
  const std::lock_guard lock(TheSettings().mutex);
  TheSettings().scoped.push_back(this);
}

ScopedSetting::~ScopedSetting() {
  const std::lock_guard lock(TheSettings().mutex);
  // Found by address, so scopes may end in any order. This body runs before tree_ is destroyed, so
  // FindSetting never searches a dead tree.
  std::erase(TheSettings().scoped, this);
}

}  // namespace kovu
