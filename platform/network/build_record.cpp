#include "platform/network/build_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>

#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/store/workspace.h"

namespace kovu {

BuildRecord BuildRecord::Begin(uint32_t previous_hash) {
  // The solvers give 0, 1, 2 and 0xFFFFFFFF meanings of their own.
  std::uniform_int_distribution<uint32_t> hashes(3, 0xFFFFFFFE);
  std::random_device random;
  BuildRecord record;
  do {
    record.hash = hashes(random);
  } while (record.hash == previous_hash);
  // Not time(), which gives the clock as it stood at the last tick: for the first milliseconds of each second it still
  // says the second before, so a build begun after a script saw the clock turn would take the earlier build's time.
  record.time = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return record;
}

BuildRecord BuildRecord::FromText(std::wstring_view text) {
  if (text.empty()) return {};
  const PreserveErrorInfo preserve;
  try {
    const Json json = Json::Parse(text);
    BuildRecord record;
    json.Read(L"hash", record.hash);
    json.Read(L"time", record.time);
    json.Read(L"hierarchyTopRank", record.hierarchy_top_rank);
    for (const auto& [table, stamp] : json[L"changeStamps"].members()) record.change_stamps[table] = stamp.AsInt64();
    return record;
  } catch (const HrException&) {
    return {};
  }
}

std::wstring BuildRecord::ToText() const {
  Json stamps = Json::Object();
  for (const auto& [table, stamp] : change_stamps) stamps.Set(table, stamp);
  return Json()
      .Set(L"hash", hash)
      .Set(L"time", time)
      .Set(L"changeStamps", std::move(stamps))
      .Set(L"hierarchyTopRank", hierarchy_top_rank)
      .ToString();
}

namespace {

/// What the files of one build are named for: the build's hash, in this many hexadecimal digits.
constexpr size_t kHashDigits = 8;

/// What follows the hash in the name of each file of a build.
constexpr std::string_view kGraphEnd = ".graph";
constexpr std::string_view kErrorsEnd = ".errors.txt";
/// That of the errors file where its folder takes no name as long as the usual one, as beside a database of a long name
/// whose folder still takes the hierarchy's: no longer than the hierarchy's ending, and with the prefix and the hash
/// whole, so that the cleanups find it, and its drafts, as they find the others.
constexpr std::string_view kShortErrorsEnd = ".err.txt";
constexpr std::string_view kHierarchyEnd = ".hierarchy";
constexpr std::string_view kCoverageEnd = ".coverage";
constexpr std::string_view kBuildFileEnds[] = {kGraphEnd, kErrorsEnd, kShortErrorsEnd, kHierarchyEnd, kCoverageEnd};

}  // namespace

BuildFiles::BuildFiles(Workspace& workspace, int32_t network_id)
    : prefix_(workspace.SideFile(Format(L"network-{}-", network_id))) {}

std::filesystem::path BuildFiles::PathOf(uint32_t hash, std::string_view end) const {
  return fmt::format("{}{:0{}x}{}", prefix_.native(), hash, kHashDigits, end);
}

std::filesystem::path BuildFiles::GraphPath(uint32_t hash) const { return PathOf(hash, kGraphEnd); }
std::filesystem::path BuildFiles::HierarchyPath(uint32_t hash) const { return PathOf(hash, kHierarchyEnd); }
std::filesystem::path BuildFiles::CoveragePath(uint32_t hash) const { return PathOf(hash, kCoverageEnd); }

std::filesystem::path BuildFiles::ErrorPath(uint32_t hash) const {
  // Where the folder takes the name, PathBeside gives it unchanged.
  std::filesystem::path path = PathOf(hash, kErrorsEnd);
  return PathBeside(path, "") == path ? path : PathOf(hash, kShortErrorsEnd);
}

void BuildFiles::Remove(uint32_t hash) const {
  std::error_code ignored;
  for (const std::string_view end : kBuildFileEnds) std::filesystem::remove(PathOf(hash, end), ignored);
}

void BuildFiles::RemoveAllBut(uint32_t hash) const {
  std::error_code ignored;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(prefix_.parent_path(), ignored)) {
    const std::string& path = entry.path().native();
    if (!path.starts_with(prefix_.native())) continue;
    const auto found = static_cast<uint32_t>(std::strtoul(path.c_str() + prefix_.native().size(), nullptr, 16));
    if (found != hash) Remove(found);
  }
}

void BuildFiles::RemoveDrafts() const {
  // A draft whose name would be too long keeps only a start of it, which may end before the hash or even before the
  // prefix ends.
  const std::string before = prefix_.filename().native();
  std::error_code ignored;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(prefix_.parent_path(), ignored)) {
    const std::string name = entry.path().filename().native();
    if (std::ranges::any_of(kBuildFileEnds,
                            [&](std::string_view end) { return IsDraftOfNumbered(name, before, kHashDigits, end); }))
      std::filesystem::remove(entry.path(), ignored);
  }
}

}  // namespace kovu
