/*
 * Turns the TrafficML feeds of a region into local speed and incident files, and puts the speed
 * files of an update on one base time. Each feed is fetched into a temporary file, converted while
 * `ReadFetchedFeed` runs, and its output paths are appended to the caller's list. The speed
 * factory fixes the cutoff and request time once, so its loaders agree on both. The alignment
 * comes last, because it must see every file's header before it can choose a time.
 */
#include "travexor/traffic/providers/navteq_loader.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "travexor/traffic/providers/feed_download.h"

namespace kovu {
namespace {

// A quarter of an hour in days: 24 * 60 / 96 = 15 minutes.
constexpr double kSliceDays = 1.0 / 96;

// The URL may carry a key, so it is not repeated.
[[noreturn]] void NoVersion() {
  throw HrException(E_FAIL, L"The address of a TrafficML feed names no format version (\"/ver3.2/\").");
}

// Reads at most six digits, so the value stays within 999999 and cannot overflow an int. `at` is
// left on the first character not read, which lets the caller go on from there.
std::optional<int> LeadingNumber(std::wstring_view text, size_t& at) {
  const size_t begin = at;
  int value = 0;
  while (at < text.size() && std::iswdigit(text[at]) && at - begin < 6) value = value * 10 + (text[at++] - L'0');
  if (at == begin) return std::nullopt;
  return value;
}

OleDate NowToTheSecond() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return OleDate::FromUnixMilliseconds(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

}  // namespace

// Only the text between "/ver" and the next slash is parsed, and "/ver" must follow the server
// directly in lower case. For "/ver3.2/" that text is "3.2", giving major 3 and minor 2, hence
// `kUpTo32`.
TrafficMlLayout TrafficMlLayoutOfUrl(std::wstring_view url) {
  const size_t scheme = url.find(L"://");
  if (scheme == std::wstring_view::npos) NoVersion();
  // Starting after "://" skips the slashes of the scheme, so the first one found ends the server
  // name.
  const size_t path = url.find(L'/', scheme + 3);
  if (path == std::wstring_view::npos || url.substr(path, 4) != L"/ver") NoVersion();
  const size_t end = url.find(L'/', path + 4);
  if (end == std::wstring_view::npos) NoVersion();
  const std::wstring_view version = url.substr(path + 4, end - path - 4);
  size_t at = 0;
  const std::optional<int> major = LeadingNumber(version, at);
  if (!major) NoVersion();
  // Any other major version decides alone: 2.9 has the old layout and 4.0 the new one.
  if (*major != 3) return *major < 3 ? TrafficMlLayout::kUpTo32 : TrafficMlLayout::kAbove32;
  // A bare "3" has no minor number and counts as the old layout.
  if (at == version.size() || version[at] != L'.') return TrafficMlLayout::kUpTo32;
  ++at;
  const std::optional<int> minor = LeadingNumber(version, at);
  if (!minor) NoVersion();
  // The minor part is compared as a whole number, not as a decimal fraction, so 3.10 is above 3.2.
  return *minor < 3 ? TrafficMlLayout::kUpTo32 : TrafficMlLayout::kAbove32;
}

NavteqSpeedLoader::NavteqSpeedLoader(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders,
                                     double cutoff_days, OleDate request_time)
    : folders_(folders), cutoff_days_(cutoff_days), request_time_(request_time) {
  request_.credentials = std::move(credentials);
}

void NavteqSpeedLoader::Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files,
                             TrackCancel& cancel) {
  request_.cancel = &cancel;
  const std::filesystem::path folder = folders_.CreateFolder();
  for (const TrafficFeedEntry& feed : region.feeds()) {
    // The layout is settled before the download, so a URL without a version fails without a
    // transfer.
    const TrafficMlLayout layout = TrafficMlLayoutOfUrl(feed.url);
    const std::unique_ptr<TemporaryFile> plain =
        FetchFeed(request_, feed.url, folder, L"nvt", false, GzipRule::kRequired);
    // A feed that yields no file is passed over, and the remaining feeds are still loaded.
    if (!plain) continue;
    SpeedFileWriter writer(folder);
    // The two converters have different types, so one side is cast to their common base to give
    // the conditional a single reference type.
    TrafficMlFlowConverter& converter =
        layout == TrafficMlLayout::kUpTo32 ? static_cast<TrafficMlFlowConverter&>(up_to_32_) : newer_;
    try {
      ReadFetchedFeed(request_, feed.url, plain->path(),
                      [&] { converter.Convert(writer, cutoff_days_, request_time_, plain->path()); });
    } catch (...) {
      // The writer's destructor closes its file; closing here could only replace the failure with another.
      files.insert(files.end(), writer.files().begin(), writer.files().end());
      throw;
    }
    writer.Close();
    files.insert(files.end(), writer.files().begin(), writer.files().end());
  }
}

// The cutoff is rounded to the nearest whole minute before it becomes days: 29.6 gives 30, stored
// as 30 / 1440 of a day.
NavteqSpeedLoaderFactory::NavteqSpeedLoaderFactory(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders,
                                                   double cutoff_minutes)
    : credentials_(std::move(credentials)),
      folders_(folders),
      cutoff_days_(std::floor(cutoff_minutes + 0.5) / kMinutesPerDay),
      request_time_(NowToTheSecond()) {}

std::unique_ptr<ProviderLoader> NavteqSpeedLoaderFactory::CreateLoader() {
  return std::make_unique<NavteqSpeedLoader>(credentials_, folders_, cutoff_days_, request_time_);
}

NavteqIncidentLoader::NavteqIncidentLoader(TrafficCredentialTexts credentials, TemporaryFolderProvider& folders)
    : folders_(folders) {
  request_.credentials = std::move(credentials);
}

void NavteqIncidentLoader::Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files,
                                TrackCancel& cancel) {
  request_.cancel = &cancel;
  const std::filesystem::path folder = folders_.CreateFolder();
  for (const TrafficFeedEntry& feed : region.feeds()) {
    const std::unique_ptr<TemporaryFile> plain =
        FetchFeed(request_, feed.url, folder, L"nvt", false, GzipRule::kRequired);
    if (!plain) continue;
    // The path is added only after the conversion returns, so a feed that fails here adds none.
    // The speed loader differs: it lists the files of a failed feed too.
    files.push_back(ConvertIncidents(folder, [&](IncidentFileWriter& output) {
      ReadFetchedFeed(request_, feed.url, plain->path(), [&] { converter_.Convert(output, plain->path()); });
    }));
  }
}

// The flag is set after `Align` returns, so an alignment that throws is tried again on the next
// call. `Reset` does not clear it, so a second pass does not rewrite the files.
bool NavteqSpeedsAlignment::Next() {
  if (!aligned_) {
    Align();
    aligned_ = true;
  }
  return source_->Next();
}

// Runs through the source twice in effect: once here to gather paths and base times, and again for
// the caller after the rewind.
void NavteqSpeedsAlignment::Align() {
  source_->Reset();
  std::vector<std::filesystem::path> files;
  bool any_predicted = false;
  std::optional<OleDate> earliest, latest;
  while (source_->Next()) {
    const std::filesystem::path* file = source_->FileName();
    // An entry without a file, such as a failed region, has no header to align but is still handed
    // to the caller later.
    if (file == nullptr) continue;
    const SpeedFileHeader header = SpeedFileReader::ReadHeader(*file);
    any_predicted = any_predicted || header.kind != SpeedFileKind::kCurrent;
    if (!earliest || header.base_time < *earliest) earliest = header.base_time;
    if (!latest || *latest < header.base_time) latest = header.base_time;
    files.push_back(*file);
  }
  source_->Reset();
  if (files.empty()) return;
  // With base times of 10:00 and 10:05 the result is 10:05 if any file holds predictions,
  // otherwise 10:00.
  const OleDate time = any_predicted ? *latest : *earliest;
  for (const std::filesystem::path& file : files) {
    SpeedFileHeader header = SpeedFileReader::ReadHeader(file);
    // A file without slices is left wholly as it is, its base time included.
    if (header.slices.empty()) continue;
    if (header.kind == SpeedFileKind::kCurrent) {
      // For a common time of 10:05 the slice becomes 10:05 to 10:20.
      header.slices[0] = {time, {time.days + kSliceDays}};
    } else {
      for (SpeedSlice& slice : header.slices) {
        // A slice that ends exactly at the common time is kept. An older one is blanked in place
        // rather than erased, so the number and positions of the slices do not change.
        if (slice.end < time) slice = {};
      }
    }
    header.base_time = time;
    SpeedFileReader::RewriteHeader(file, header);
  }
}

}  // namespace kovu
