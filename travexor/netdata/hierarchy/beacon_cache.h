#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/units.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu::hierarchy {

class HierarchyLog;

/// The beacon values of a run: for each impedance and beacon a record of one 32-bit value per edge end, in seconds
/// or metres, -1 where there is none. Slot 2·EID holds the value at the edge's from-junction, slot 2·EID + 1 that at
/// its to-junction. The records live in a binary file while they are computed, one at a time in memory. The file is
/// made in a private temporary folder and its name removed at once: it goes with the cache, or with the process.
class BeaconCache {
 public:
  BeaconCache() = default;
  BeaconCache(const BeaconCache&) = delete;
  BeaconCache& operator=(const BeaconCache&) = delete;
  ~BeaconCache();

  /// Creates the file with every value -1. Does nothing for no beacons. Throws E_FAIL, after a log line, when the
  /// file cannot be written.
  void Initialize(const std::vector<BeaconImpedance>& impedances, const std::vector<Units>& units, int beacon_count,
                  int32_t edge_count, const HierarchyLog& log);

  bool IsInitialized() const { return file_ >= 0; }
  /// 0 until initialised.
  int BeaconCount() const { return IsInitialized() ? beacon_count_ : 0; }
  size_t ImpedanceCount() const { return impedances_.size(); }
  const BeaconImpedance& Impedance(size_t i) const { return impedances_[i]; }
  /// From the impedance's unit to seconds or metres.
  double UnitFactor(size_t i) const { return unit_factors_[i]; }
  size_t RecordLength() const { return record_length_; }
  /// The name under which the file was made, which is gone once it is open.
  const std::filesystem::path& path() const { return path_; }

  /// Holds one record for change; throws E_UNEXPECTED for one that the cache does not have.
  std::vector<int32_t>& ReadRecord(size_t impedance, size_t beacon);
  /// Writes the held record back. Throws E_UNEXPECTED when none is held or the write fails.
  void WriteRecord();

  /// Reads every record into memory. Throws while a record is held.
  void Load(const HierarchyLog& log);
  /// After Load.
  const std::vector<int32_t>& Values(size_t impedance, size_t beacon) const { return values_[impedance][beacon]; }

  /// The factor to seconds or metres of the codes of attribute units.
  static double UnitFactorOf(Units units);

 private:
  off_t OffsetOf(size_t impedance, size_t beacon) const;

  std::vector<BeaconImpedance> impedances_;
  std::vector<double> unit_factors_;
  int beacon_count_ = 0;
  size_t record_length_ = 0;
  std::unique_ptr<TemporaryFolder> folder_;
  std::filesystem::path path_;
  int file_ = -1;
  off_t pending_ = -1;
  std::vector<int32_t> record_;
  std::vector<std::vector<std::vector<int32_t>>> values_;
};

}  // namespace kovu::hierarchy
