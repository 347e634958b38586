#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/framework/files.h"

namespace kovu::test {

/// Points the user's settings at a file of the test's own, which does not exist at first.
class PrivateSettings {
 public:
  PrivateSettings() {
    if (const char* value = std::getenv(kVariable)) previous_ = value;
    setenv(kVariable, path().c_str(), 1);
  }
  ~PrivateSettings() { previous_ ? setenv(kVariable, previous_->c_str(), 1) : unsetenv(kVariable); }

  std::filesystem::path path() const { return folder_.path() / "settings.json"; }

 private:
  static constexpr char kVariable[] = "TRAVEXOR_SETTINGS";

  TemporaryFolder folder_;
  std::optional<std::string> previous_;
};

}  // namespace kovu::test
