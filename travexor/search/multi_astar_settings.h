#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovu {

/// The key under which the user's settings for the classic search lie.
inline constexpr std::wstring_view kMultiAStarKey = L"Software\\KOVU\\Travexor\\ODCostMatrix\\MultiAStarAlgo";

/// A restriction attribute and its usage: negative prohibits, above 1 avoids, below 1 prefers; 0 and 1 do nothing.
struct RestrictionFactor {
  int32_t id = 0;
  double factor = -1;
};

/// What stays the same for all runs of a MultiAStarSearch. The hierarchy values matter only when the forward star has a
/// hierarchy attribute.
struct MultiAStarSettings {
  /// The impedance, then the attributes that are accumulated along its paths.
  std::vector<int32_t> AttributeIDs;
  /// On top of the forward star's own restrictions, which always prohibit.
  std::vector<RestrictionFactor> Restrictions;

  /// The hierarchy value from which on all roads count as the least important; see HierarchyHintOf. At least 2. A run
  /// raises it to the values found at its inputs.
  int32_t HierMaxAttrValHint = 2;
  /// By how much each level is dearer than the one above, once the search has left it.
  double HierScaleFactor = 10;
  /// What a search must have seen on a level before it climbs: moves onto better roads, edges, and impedance.
  int32_t HierMinToTransitions = 16;
  int32_t HierMinScannedEdges = 2000;
  double HierMinCostsFactor = 0;
  /// How many edges around each barrier are opened for detours.
  int32_t BarrierMinScannedEdgeCount = 100;

  /// Takes "HierarchyScaleFactor" and "BarrierMinScannedEdges", which no solver override can set, from the user's
  /// settings.
  void ReadUserSettings();
};

/// The first value of the last level, given the largest value of each level; 1 with fewer than two levels.
int32_t HierarchyHintOf(std::span<const int32_t> level_maxima);

/// A log file that the settings ask for and that could not be started, with the system's error number, or else why it
/// was not opened.
struct UnwrittenLog {
  std::filesystem::path path;
  int error = 0;
  std::wstring why;

  /// Without a full stop at its end, as a message goes on after it.
  std::wstring Reason() const;
};

/// How much memory a search may take, and what it leaves on disk for diagnosis.
struct MultiAStarEnvironment {
  int32_t MaxAdjacenciesCacheSizeInMB = 384;
  /// Of the whole process; 0 for no limit.
  uint64_t MaxMemUsageBytes = 0;
  /// With its trailing separator.
  std::wstring LogFolder;
  bool WriteLogs = false;
  bool DumpShapefiles = false;

  static MultiAStarEnvironment FromUserSettings();
};

}  // namespace kovu
