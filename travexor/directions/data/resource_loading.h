#pragma once

#include <filesystem>

#include "platform/framework/gp_messages.h"
#include "travexor/directions/core/text/resources.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// The product's "Strings.bin".
std::filesystem::path DirectionsResourcePath();

/// The language and country of the user interface, as "en-US".
std::wstring InterfaceLanguage();

/// The directions texts, read when they are first needed.
class DirectionsResourceHolder {
 public:
  explicit DirectionsResourceHolder(std::filesystem::path path = DirectionsResourcePath()) : path_(std::move(path)) {}

  /// A failure is thrown, and added to the messages if there are any. The next call then tries again.
  const directions_resources& LoadDirectionsResources(Messages* messages = nullptr);

 private:
  std::filesystem::path path_;
  directions_resources resources_;
  bool loaded_ = false;
};

}  // namespace kovu::DirectionsX
