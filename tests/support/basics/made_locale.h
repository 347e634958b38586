#pragma once

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/basics/shell_word.h"

namespace kovu::test {

/// A locale such as "de_DE" or "tr_TR", in UTF-8 unless another character set is asked for, compiled into a temporary
/// folder and made that of the C library for the process, as a script's host makes the one its script asks for; the one
/// before comes back at the end. Where the machine cannot compile it, `missing()` says why, and the process keeps its
/// locale.
class MadeLocale {
 public:
  explicit MadeLocale(const std::string& name, const std::string& charset = "UTF-8")
      : before_(std::setlocale(LC_ALL, nullptr)) {
    const std::filesystem::path sources = "/usr/share/i18n/locales";
    if (!std::filesystem::exists(sources / name)) {
      missing_ = "the locale sources of " + name + " are not installed (Debian's package locales holds them)";
      return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "locale-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
      missing_ = "no temporary folder for the locale";
      return;
    }
    folder_ = folder;
    const std::string made = name + "." + charset;
    const std::string command =
        "localedef -i " + name + " -f " + charset + " " + ShellWord(folder_ / made) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      missing_ = "localedef cannot compile " + name;
      return;
    }
    setenv("LOCPATH", folder_.c_str(), 1);
    if (!std::setlocale(LC_ALL, made.c_str())) missing_ = "the compiled locale " + made + " cannot be set";
  }

  ~MadeLocale() {
    std::setlocale(LC_ALL, before_.c_str());
    unsetenv("LOCPATH");
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  MadeLocale(const MadeLocale&) = delete;
  MadeLocale& operator=(const MadeLocale&) = delete;

  /// Empty where the locale is the process's now.
  const std::string& missing() const { return missing_; }

 private:
  std::string before_;
  std::filesystem::path folder_;
  std::string missing_;
};

}  // namespace kovu::test
