#include "platform/network/build_record.h"

#include <fmt/format.h>

#include <ctime>
#include <random>
#include <system_error>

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
  record.time = std::time(nullptr);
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

BuildFiles::BuildFiles(Workspace& workspace, int32_t network_id)
    : prefix_(workspace.SideFile(Format(L"network-{}-", network_id))) {}

std::filesystem::path BuildFiles::GraphPath(uint32_t hash) const {
  return fmt::format("{}{:08x}.graph", prefix_.native(), hash);
}

std::filesystem::path BuildFiles::HierarchyPath(uint32_t hash) const {
  return fmt::format("{}{:08x}.hierarchy", prefix_.native(), hash);
}

std::filesystem::path BuildFiles::CoveragePath(uint32_t hash) const {
  return fmt::format("{}{:08x}.coverage", prefix_.native(), hash);
}

std::filesystem::path BuildFiles::ErrorPath(uint32_t hash) const {
  return fmt::format("{}{:08x}.errors.txt", prefix_.native(), hash);
}

void BuildFiles::Remove(uint32_t hash) const {
  std::error_code ignored;
  std::filesystem::remove(GraphPath(hash), ignored);
  std::filesystem::remove(ErrorPath(hash), ignored);
  std::filesystem::remove(HierarchyPath(hash), ignored);
  std::filesystem::remove(CoveragePath(hash), ignored);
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
  std::error_code ignored;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(prefix_.parent_path(), ignored)) {
    const std::string& path = entry.path().native();
    if (path.starts_with(prefix_.native()) && path.ends_with(".tmp")) std::filesystem::remove(entry.path(), ignored);
  }
}

}  // namespace kovu
