#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace kovu::snap {

/// An indented text log in the folder that SNAP_TO_ROADS_LOG_PATH names. Without that variable, or when it names no
/// folder, the log is closed and every writer does nothing, so callers test `IsOpen` before they format.
class SnapToRoadsLog {
 public:
  SnapToRoadsLog() = default;
  /// Replaces what an earlier run wrote.
  explicit SnapToRoadsLog(std::string_view file_name) { Open(file_name); }

  void Open(std::string_view file_name);
  bool IsOpen() const { return file_.is_open(); }

  /// One line, two spaces per indent level in front; an empty line has none.
  void Line(std::string_view text);
  /// A line made of pieces: Begin, then Continue, then End.
  void Begin(std::string_view text);
  void Continue(std::string_view text);
  void End();
  void Indent() { ++indent_; }
  void Outdent() {
    if (indent_ > 0) --indent_;
  }

 private:
  std::ofstream file_;
  int indent_ = 0;
  bool continuing_ = false;
};

}  // namespace kovu::snap
