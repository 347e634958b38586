#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/framework/files.h"

namespace kovu::test {

/// Sets an environment variable while it lives, and then puts back what it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* previous = std::getenv(name)) previous_ = previous;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

/// Points the user's settings at a file of the test's own, which does not exist at first.
class PrivateSettings {
 public:
  std::filesystem::path path() const { return folder_.path() / "settings.json"; }

 private:
  TemporaryFolder folder_;
  ScopedVariable variable_{"TRAVEXOR_SETTINGS", path()};
};

/// Points the system's temporary folder at a folder of the test's own, so that what the code under test leaves there
/// goes with the folder.
class PrivateTemporaryFolder {
 public:
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TemporaryFolder folder_;
  ScopedVariable variable_{"TMPDIR", folder_.path()};
};

}  // namespace kovu::test
