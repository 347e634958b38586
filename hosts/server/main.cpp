#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <iostream>
#include <limits>
#include <string>

#include "hosts/server/server_config.h"
#include "hosts/server/supervisor.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"

// travexor-server PROJECT_DIR [--port N] | --config FILE

namespace {

/// Refuses a value that is no whole number, such as "1.5", as such: a range alone would call it out of range. A whole
/// number is read in decimal, whatever zeros it begins with: the conversion would read "010" as the octal 8, and call
/// "08080" out of range.
const CLI::Validator kWholeNumber(
    [](std::string& text) {
      const size_t sign = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
      const bool whole = text.size() > sign &&
                         std::ranges::all_of(text.substr(sign), [](unsigned char c) { return std::isdigit(c) != 0; });
      if (!whole) return "Value " + text + " is no whole number";
      text.erase(sign, std::min(text.find_first_not_of('0', sign), text.size() - 1) - sign);
      return std::string();
    },
    "");

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Serves the analysis layers of projects over HTTP."};
  std::string project;
  std::string config_file;
  int port = -1;
  int workers = 0;
  app.add_option("project", project, "A project folder; its map's layers are served under the folder's name.");
  app.add_option("--config", config_file, "A configuration file of services, limits and users.");
  app.add_option("--port", port, "The port on 127.0.0.1; 0 chooses a free one.")
      ->transform(kWholeNumber)
      ->check(CLI::Range(0, 65535));
  // A range of whole numbers, so that a refusal names the least count that serves.
  app.add_option("--workers", workers, "How many worker processes serve requests.")
      ->transform(kWholeNumber)
      ->check(CLI::Range(1, std::numeric_limits<int>::max()));
  CLI11_PARSE(app, argc, argv);
  if (project.empty() == config_file.empty()) {
    std::cerr << "travexor-server: give either a project folder or --config FILE\n";
    return 2;
  }
  try {
    kovu::server::ServerConfig config =
        config_file.empty() ? kovu::server::ConfigForProject(project) : kovu::server::ReadConfigFile(config_file);
    if (port >= 0) config.port = static_cast<uint16_t>(port);
    if (workers > 0) config.workers = workers;
    return kovu::server::RunSupervisor(std::move(config));
  } catch (const kovu::HrException& error) {
    // In UTF-8, as the program sets no locale, in which a wide stream turns every letter beyond ASCII into "?".
    std::cerr << "travexor-server: " << kovu::ToUtf8(error.GetErrorDescription()) << std::endl;
    return 1;
  }
}
