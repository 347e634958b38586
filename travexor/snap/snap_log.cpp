#include "travexor/snap/snap_log.h"

#include <cstdlib>
#include <filesystem>

#include "platform/framework/in_place_file.h"
#include "platform/store/catalog.h"

namespace kovu::snap {

void SnapToRoadsLog::Open(std::string_view file_name) {
  indent_ = 0;
  continuing_ = false;
  const char* folder = std::getenv("SNAP_TO_ROADS_LOG_PATH");
  if (!folder) return;
  const std::filesystem::path path(folder);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error && status.type() != std::filesystem::file_type::not_found) {
    throw std::filesystem::filesystem_error("status", path, error);
  }
  if (!std::filesystem::is_directory(status)) return;
  // The file is written through a link to the one that it leads to; a database's would lose all that it holds, and is
  // left whole, without a log, as where the folder is none.
  const std::filesystem::path file = path / file_name;
  if (IsFileOfDatabase(file) || !SeparateFromOtherNames(file)) return;
  file_.open(file, std::ios::out | std::ios::trunc);
}

void SnapToRoadsLog::Line(std::string_view text) {
  if (!IsOpen()) return;
  if (!text.empty()) file_ << std::string(static_cast<size_t>(2 * indent_), ' ');
  file_ << text << '\n';
  file_.flush();
}

void SnapToRoadsLog::Begin(std::string_view text) {
  if (!IsOpen()) return;
  file_ << std::string(static_cast<size_t>(2 * indent_), ' ') << text;
  continuing_ = true;
}

void SnapToRoadsLog::Continue(std::string_view text) {
  if (IsOpen()) file_ << text;
}

void SnapToRoadsLog::End() {
  if (!IsOpen()) return;
  file_ << '\n';
  file_.flush();
  continuing_ = false;
}

}  // namespace kovu::snap
