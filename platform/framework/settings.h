#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/json.h"

// Settings: a tree of keys with named values, kept as nested JSON objects. A key path reads
// "Software\KOVU\Travexor"; keys and names match without regard to case. A file is read again when it has changed.
namespace kovu {

enum class SettingsRoot {
  kUser,     ///< $TRAVEXOR_SETTINGS, or else $XDG_CONFIG_HOME/travexor/settings.json.
  kMachine,  ///< /etc/travexor/settings.json.
};

/// Readers never fail: a missing file, key or value, or a value of no use, is not found.
std::optional<int32_t> FindRegInt(std::wstring_view key, std::wstring_view name,
                                  SettingsRoot root = SettingsRoot::kUser);
std::optional<std::wstring> FindRegString(std::wstring_view key, std::wstring_view name,
                                          SettingsRoot root = SettingsRoot::kUser);

int32_t GetRegInt(std::wstring_view key, std::wstring_view name, int32_t fallback,
                  SettingsRoot root = SettingsRoot::kUser);
std::wstring GetRegString(std::wstring_view key, std::wstring_view name, std::wstring_view fallback = {},
                          SettingsRoot root = SettingsRoot::kUser);

/// Why a settings file that is there is not used: it is no JSON object, or cannot be read. Empty when all are used.
std::vector<std::wstring> SettingsFileProblems();
/// The values that their readers could not use as they were written, each told once: settings read as a number that
/// are none, such as "ThreadCount": "lots", and service properties of yes or no that hold neither. The readers went on
/// with their defaults, or with false. Empties the list.
std::vector<std::wstring> TakeUnusableSettings();
/// Tells once, through TakeUnusableSettings, of a value that its reader could not use as it was written and read as its
/// default or as false.
void NoteUnusableSetting(std::wstring text);
/// Forgets the values told, taken or not, so that each is told again: a test hears of its own values alone, whatever
/// ran before it in the process.
void ForgetUnusableSettings();
/// The key and the name of a setting joined as its warnings name it, "Software\KOVU\Travexor\ThreadCount", with one
/// "\" between them also where the key ends with one.
std::wstring SettingName(std::wstring_view key, std::wstring_view name);

/// A tree of settings that is being edited.
class SettingsTree {
 public:
  explicit SettingsTree(Json root) : root_(std::move(root)) {}

  /// Null when absent. The empty name is the key's default value.
  const Json* Find(std::wstring_view key, std::wstring_view name) const;
  void CreateKey(std::wstring_view key);
  void Set(std::wstring_view key, std::wstring_view name, Json value);
  /// Deletes the key with all below it, and says whether it was there.
  bool DeleteKey(std::wstring_view key);

  const Json& root() const { return root_; }

 private:
  Json root_;
};

/// Reads the user's settings, lets `edit` change them and writes them back. Throws, and leaves the file alone, when
/// it cannot be read.
void EditUserSettings(const std::function<void(SettingsTree&)>& edit);

/// Gives a user setting a value in this process only, for as long as this lives.
class ScopedSetting {
 public:
  ScopedSetting(std::wstring_view key, std::wstring_view name, Json value);
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;
  ~ScopedSetting();

  const Json* Find(std::wstring_view key, std::wstring_view name) const { return tree_.Find(key, name); }

 private:
  SettingsTree tree_{Json::Object()};
};

}  // namespace kovu
