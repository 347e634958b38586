/*
 * Keeps one fixed-length record of 32-bit values per impedance and beacon in an unlinked temporary
 * file and passes them through a single buffer. Initialize fills the file with -1. After that
 * ReadRecord and WriteRecord come in pairs: the first notes the record's offset in pending_, the
 * second writes the buffer back there and clears it. Load copies the whole file into memory and
 * refuses to run while pending_ is set.
 */
#include "travexor/netdata/hierarchy/beacon_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/com/error.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"

namespace kovu::hierarchy {
namespace {

constexpr const wchar_t* kDiskFull = L"Disk I/O: Failed to write Beacon cache data to disk, likely out of disk space";

bool WriteAll(int file, const void* data, size_t size, off_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(file, bytes, size, offset);
    // pwrite may accept fewer bytes than asked, hence the loop; a result of 0 counts as failure,
    // as it would otherwise repeat without end.
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

void ReadAll(int file, void* data, size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t read = ::pread(file, bytes, size, offset);
    if (read <= 0) return;  // a short file leaves the rest as it was
    bytes += read;
    size -= static_cast<size_t>(read);
    offset += read;
  }
}

}  // namespace

BeaconCache::~BeaconCache() {
  if (file_ >= 0) ::close(file_);
}

double BeaconCache::UnitFactorOf(Units units) {
  switch (units) {
    case Units::kSeconds:
      return 1;
    case Units::kMinutes:
      return 60;
    case Units::kHours:
      return 3600;
    case Units::kDays:
      return 86400;
    case Units::kInches:
      return 0.0254;
    case Units::kFeet:
      return 0.3048;
    case Units::kYards:
      return 0.9144;
    case Units::kMiles:
      return 1609.34;
    case Units::kNauticalMiles:
      return 1852;
    case Units::kMillimeters:
      return 0.001;
    case Units::kCentimeters:
      return 0.01;
    case Units::kMeters:
      return 1;
    case Units::kKilometers:
      return 1000;
    case Units::kDecimalDegrees:
      return 111319.9;
    case Units::kDecimeters:
      return 0.1;
    default:
      // An unlisted unit passes through unscaled, as seconds and metres do. Elsewhere the factor
      // multiplies: 1.5 minutes become 90 seconds.
      return 1;
  }
}

void BeaconCache::Initialize(const std::vector<BeaconImpedance>& impedances, const std::vector<Units>& units,
                             int beacon_count, int32_t edge_count, const HierarchyLog& log) {
  if (beacon_count <= 0) return;
  impedances_ = impedances;
  unit_factors_.clear();
  // Kept parallel to impedances_: UnitFactor(i) belongs to Impedance(i).
  for (const Units unit : units) unit_factors_.push_back(UnitFactorOf(unit));
  beacon_count_ = beacon_count;
  // Edge IDs start at 1, so slots 0 and 1 stay unused and the last edge still fits. With 3 edges
  // the length is 8, and edge 3 takes slots 6 and 7.
  record_length_ = 2 * static_cast<size_t>(std::max(edge_count, 0)) + 2;
  record_.assign(record_length_, -1);

  folder_ = std::make_unique<TemporaryFolder>();
  path_ = folder_->path() / (std::to_string(getpid()) + "_HierarchyGenerationCache.tmp");
  file_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file_ < 0) {
    log.Write(kDiskFull);
    throw HrException(E_FAIL, kDiskFull);
  }
  // The open file alone keeps the records from here on, so that they go with the process however it ends: a run
  // stopped by Ctrl-C, which ends it at once, would otherwise leave them behind, hundreds of megabytes on a city.
  ::unlink(path_.c_str());
  folder_.reset();
  // Writing each record in full gives the file its final size, so lack of space shows before any
  // search is run and later reads find complete records.
  for (size_t i = 0; i < impedances_.size(); ++i) {
    for (int b = 0; b < beacon_count; ++b) {
      if (!WriteAll(file_, record_.data(), record_.size() * sizeof(int32_t), OffsetOf(i, static_cast<size_t>(b)))) {
        log.Write(kDiskFull);
        throw HrException(E_FAIL, kDiskFull);
      }
    }
  }
  // Some write errors surface only when the data is flushed, so the flush is checked as well.
  if (::fdatasync(file_) != 0) {
    log.Write(kDiskFull);
    throw HrException(E_FAIL, kDiskFull);
  }
}

off_t BeaconCache::OffsetOf(size_t impedance, size_t beacon) const {
  // All beacons of one impedance lie together. With 16 beacons and a record length of 8, impedance
  // 1 and beacon 2 give record 18, at byte 18 · 8 · 4 = 576.
  const size_t record = static_cast<size_t>(beacon_count_) * impedance + beacon;
  return static_cast<off_t>(record * record_length_ * sizeof(int32_t));
}

std::vector<int32_t>& BeaconCache::ReadRecord(size_t impedance, size_t beacon) {
  if (!IsInitialized() || impedance >= impedances_.size() || beacon >= static_cast<size_t>(beacon_count_)) {
    throw HrException(E_UNEXPECTED, L"The beacon cache has no such record.");
  }
  // The returned reference is to the cache's one buffer: the next ReadRecord overwrites it, and
  // changes not yet written back are lost.
  pending_ = OffsetOf(impedance, beacon);
  ReadAll(file_, record_.data(), record_.size() * sizeof(int32_t), pending_);
  return record_;
}

void BeaconCache::WriteRecord() {
  if (!IsInitialized() || pending_ < 0) throw HrException(E_UNEXPECTED, L"No beacon record is held.");
  const bool written = WriteAll(file_, record_.data(), record_.size() * sizeof(int32_t), pending_);
  // Cleared before the result is checked, so a failed write releases the record too.
  pending_ = -1;
  if (!written) throw HrException(E_UNEXPECTED, kDiskFull);
}

void BeaconCache::Load(const HierarchyLog& log) {
  if (!IsInitialized()) {
    log.Write(L"Beacon cache not initialized");
    throw std::logic_error("Beacon cache not initialized");
  }
  if (pending_ >= 0) {
    log.Write(L"Beacon cache has pending edits and cannot load from disk");
    throw std::logic_error("Beacon cache has pending edits and cannot load from disk");
  }
  try {
    values_.assign(impedances_.size(), {});
    for (size_t i = 0; i < impedances_.size(); ++i) {
      // Memory use is impedances × beacons × record length × 4 bytes, all held at once, which is
      // why bad_alloc is logged here.
      values_[i].assign(static_cast<size_t>(beacon_count_), std::vector<int32_t>(record_length_, -1));
      for (size_t b = 0; b < values_[i].size(); ++b) {
        ReadAll(file_, values_[i][b].data(), record_length_ * sizeof(int32_t), OffsetOf(i, b));
      }
    }
  } catch (const std::bad_alloc&) {
    log.Write(L"Failed to allocate memory when loading beacons from disk.");
    throw;
  }
}

}  // namespace kovu::hierarchy
