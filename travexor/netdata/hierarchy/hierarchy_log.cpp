#include "travexor/netdata/hierarchy/hierarchy_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"

namespace kovu::hierarchy {
namespace {

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[256];
  const size_t length = std::strftime(text, sizeof text, "%A %c", &local);
  return {text, length};
}

}  // namespace

HierarchyLog::HierarchyLog(const std::filesystem::path& folder) {
  const std::wstring name = std::to_wstring(getpid()) + L"_HierarchyGenerationLog.txt";
  try {
    path_ = folder.empty() ? LogFilePath({}, name) : folder / name;
  } catch (const std::exception&) {
    // Without a temporary folder the lines are lost; the run goes on.
  }
}

void HierarchyLog::Write(std::wstring_view text, LogSeverity severity) const {
  if (path_.empty()) return;
  std::string line = LocalTimeText();
  if (severity == LogSeverity::kError) line += " ERROR";
  line += ": ";
  line += ToUtf8(text);
  line += '\n';

  const std::lock_guard lock(mutex_);
  // Appended, never truncated, and never through a link that someone else planted, nor to a name that the file of a
  // database, or another file, has too.
  if (std::error_code unseen; std::filesystem::is_symlink(path_, unseen) || !ReadyToAppend(path_)) return;
  const int file = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(file, line.data(), line.size());
  ::close(file);
}

}  // namespace kovu::hierarchy
