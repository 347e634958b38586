#include "travexor/scripting/od/path_costs.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "travexor/scripting/od/messages.h"
#include "travexor/search/path_cost_tables.h"

namespace fs = std::filesystem;

namespace kovu {
namespace {

constexpr std::wstring_view kArrowSuffix = L".arrow";
constexpr std::wstring_view kFilterFields[] = {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"};

/// The folder as the tables' reader and writer take it: with a separator at its end.
fs::path FolderPrefix(const fs::path& folder) {
  fs::path prefix = folder;
  prefix += fs::path::preferred_separator;
  return prefix;
}

/// Throws a failure with the system's code and its text.
[[noreturn]] void FailWith(const ResourceString& message, const fs::path& path, const std::error_code& error) {
  throw HrException(E_FAIL, message(PathText(path), error.value(), FromUtf8(error.message())));
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  const bool folder = fs::is_directory(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    FailWith(Message::CannotCreateStorageLocation, path, error);
  return folder;
}

/// The locations that the filter tables list. A row whose values do not convert is passed over.
void ReadFilter(const std::vector<Ref<Table>>& tables,
                std::unordered_set<LocationKey, NetworkLocationHash>& locations) {
  for (const Ref<Table>& table : tables) {
    if (!table) continue;
    const Fields& fields = *table->GetFields();
    std::vector<std::wstring> missing;
    int indexes[4];
    for (size_t i = 0; i < 4; ++i) {
      indexes[i] = fields.Find(kFilterFields[i]);
      if (indexes[i] < 0) missing.emplace_back(kFilterFields[i]);
    }
    if (!missing.empty()) {
      throw HrException(E_FAIL, Message::FilterTableMissingFields(table->Entry().name, Join(missing, L", ")));
    }
    for (const Row& row : table->Search()) {
      const auto source_id = row.Value(indexes[0]).TryInt32();
      const auto source_oid = row.Value(indexes[1]).TryInt32();
      const auto position = row.Value(indexes[2]).TryDouble();
      const auto side = row.Value(indexes[3]).TryInt32();
      if (!source_id || !source_oid || !position || !side) continue;
      locations.insert({*source_id, *source_oid, *position, static_cast<SideOfEdge>(*side)});
    }
  }
}

/// Where a file lies, with the links of its folders followed, so that two names of one file give one place. The file
/// itself is replaced, not written through, so a link that it is stands for no other file.
fs::path PlaceOf(const fs::path& file) {
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(file.parent_path(), error);
  return ((error ? file.parent_path() : folder) / file.filename()).lexically_normal();
}

/// Readies the places of the files of a new pair, which take them only once both are whole. A link there is deleted, as
/// the file would be, so that the file takes its place rather than that of the file it leads to; a folder there, which
/// no file replaces, fails with "Failed to delete existing file".
void ClearPlacesOfPair(std::initializer_list<fs::path> files) {
  for (const fs::path& file : files) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (fs::is_directory(status))
      FailWith(Message::CannotDeleteExistingFile, file, std::make_error_code(std::errc::is_a_directory));
    if (!fs::is_symlink(status)) continue;
    fs::remove(file, error);
    if (error) FailWith(Message::CannotDeleteExistingFile, file, error);
  }
}

}  // namespace

void CheckPathCostsBuild(IGPRZPathCosts& costs, const NetworkDataset& network) {
  int32_t build_time = 0;
  if (Check(costs.get_NetworkBuildTime(&build_time)) == S_FALSE) return;
  if (build_time != network.BuildTime()) throw HrException(E_FAIL, Message::PathCostsOfAnotherBuild);
}

std::wstring ArrowFileName(std::wstring_view name) {
  std::wstring completed(name);
  if (!completed.ends_with(kArrowSuffix)) completed += kArrowSuffix;
  return completed;
}

void GPRZPathCosts::Initialize(Ref<RZODCostMatrixResult> store, PathCostAttributes attributes, int32_t build_time) {
  store_ = std::move(store);
  attributes_ = attributes;
  build_time_ = build_time;
}

HRESULT GPRZPathCosts::get_NetworkBuildTime(int32_t* build_time) {
  if (!build_time) return E_POINTER;
  if (!build_time_) return S_FALSE;
  *build_time = *build_time_;
  return S_OK;
}

HRESULT GPRZPathCosts::ReadArrowFiles(std::wstring_view folder, const std::vector<std::wstring>& locations_files,
                                      const std::vector<std::wstring>& costs_files,
                                      const std::vector<Ref<Table>>& filter) {
  return Guard([&] {
    if (folder.empty() || locations_files.empty() || locations_files.size() != costs_files.size()) {
      throw HrException(E_INVALIDARG);
    }
    const fs::path path = ToPath(folder);
    PathCostTablesReader reader{.folder = FolderPrefix(path)};
    for (size_t i = 0; i < locations_files.size(); ++i) {
      if (!IsFolder(path)) throw HrException(E_FAIL, Message::StorageLocationNotFound(folder));
      std::pair<std::wstring, std::wstring> names{ArrowFileName(locations_files[i]), ArrowFileName(costs_files[i])};
      for (const std::wstring& name : {names.first, names.second}) {
        if (!fs::exists(path / ToPath(name))) {
          throw HrException(E_FAIL, Message::FileNotFoundInStorageLocation(name, folder));
        }
      }
      reader.table_pairs.push_back(std::move(names));
    }
    ReadFilter(filter, reader.location_filter);
    Ref<RZODCostMatrixResult> store = read_table_pairs(reader);
    // The table goes with the new store only: a failed read must leave the old store with its own units.
    store_ = std::move(store);
    attributes_ = {0, Units::kSeconds, 1, Units::kMeters};
    build_time_ = reader.build_time;
  });
}

HRESULT GPRZPathCosts::WriteArrowFiles(std::wstring_view folder, std::wstring_view locations_file,
                                       std::wstring_view costs_file, int64_t max_batch_size) {
  return Guard([&] {
    if (folder.empty() || locations_file.empty() || costs_file.empty()) throw HrException(E_INVALIDARG);
    if (max_batch_size > std::numeric_limits<int32_t>::max()) throw HrException(E_FAIL, Message::MaxBatchSizeTooLarge);
    if (!store_) throw HrException(E_FAIL, Message::NoPathCosts);
    const std::wstring locations_name = ArrowFileName(locations_file);
    const std::wstring costs_name = ArrowFileName(costs_file);

    const fs::path path = ToPath(folder);
    // The costs would replace the locations, and the pair could not be read.
    const fs::path locations_path = path / ToPath(locations_name);
    if (PlaceOf(locations_path) == PlaceOf(path / ToPath(costs_name)))
      throw HrException(E_FAIL, Message::PathCostsFilesAreOne(PathText(locations_path.lexically_normal())));
    if (!IsFolder(path)) {
      std::error_code error;
      if (!fs::create_directory(path, error) || error) {
        FailWith(Message::CannotCreateStorageLocation, path, error ? error : std::make_error_code(std::errc::io_error));
      }
    }
    // Another process may be writing a pair into the folder too; the two files of one pair go together.
    const FolderLock writing_pair(path);
    ClearPlacesOfPair({path / ToPath(locations_name), path / ToPath(costs_name)});

    // A negative size counts as unsigned, so it writes one batch; a size below one origin's rows is raised to them.
    PathCostTablesWriter writer(*store_,
                                {{attributes_.time_attribute, attributes_.time_units, Units::kSeconds},
                                 {attributes_.distance_attribute, attributes_.distance_units, Units::kMeters}},
                                FolderPrefix(path), locations_name, costs_name, static_cast<uint64_t>(max_batch_size),
                                build_time_);
    writer.populate_location_ids_and_lookups();
    writer.write_locations_table();
    writer.write_costs_table();
    writer.commit_tables();
  });
}

}  // namespace kovu
