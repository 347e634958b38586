#include "travexor/solvers/service_area/tin/tin_polygon_run.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "travexor/solvers/service_area/tin/messages.h"

namespace kovu::sa {
namespace {

// How much farther than the breaks the search goes, so that the contours at the last break close on reached ground.
constexpr double kSearchBeyondBreaks = 1.2;

/// Each of its values equals the default at the same place: fewer values may agree, more may not.
bool AgreesWithDefaults(const std::vector<double>& breaks, const std::vector<double>& defaults) {
  if (breaks.size() > defaults.size()) return false;
  return std::equal(breaks.begin(), breaks.end(), defaults.begin());
}

bool EndsTheRun(const HrException& failure) { return failure.Code() == E_OUTOFMEMORY || failure.Code() == E_ABORT; }

double LargestCost(const std::vector<ServiceAreaLineRecord>& records) {
  double largest = -1;
  for (const ServiceAreaLineRecord& record : records) largest = std::max({largest, record.from_cost, record.to_cost});
  return largest;
}

/// The default breaks in ascending order, as every facility's are: a list stored as 15, 5, 10 still reaches 15.
std::vector<double> SortedDefaults(std::vector<double> defaults) {
  std::sort(defaults.begin(), defaults.end());
  return defaults;
}

std::map<int32_t, std::wstring> FacilityNames(const TinPolygonRequest& request) {
  std::map<int32_t, std::wstring> names;
  for (const TinFacility& facility : request.facilities) names[facility.id] = facility.name;
  return names;
}

std::wstring NameOf(const std::map<int32_t, std::wstring>& names, int32_t id) {
  const auto found = names.find(id);
  return found != names.end() ? found->second : std::wstring();
}

/// The builder's settings for the request: the breaks of every facility and, under -1, the defaults; how far past the
/// breaks the search goes; and the frame that the surface is built in. `names` must outlive them.
TinPolygonSettings BuildTinSettings(const TinPolygonRequest& request, const std::vector<double>& defaults,
                                    const std::map<int32_t, std::wstring>& names) {
  TinPolygonSettings settings = request.surface;
  settings.mode = ChooseTinPolygonMode(request.overlap, request.merge);
  settings.rings = request.rings;
  bool all_default = true;
  for (const TinFacility& facility : request.facilities) {
    settings.facility_breaks[facility.id] = facility.breaks;
    all_default &= AgreesWithDefaults(facility.breaks, defaults);
  }
  settings.facility_breaks[-1] = defaults;
  settings.facility_names = names;
  const bool searches_beyond = settings.mode != TinPolygonMode::kNonOverlapping || all_default;
  settings.cost_factor = searches_beyond ? kSearchBeyondBreaks : 1.0;
  if (request.progress) {
    settings.announce = [&request, &names](int32_t id) {
      request.progress(Message::BuildingPolygonsFor(request.output_name, NameOf(names, id)));
    };
  }
  settings.step = request.step;
  const GroundFrame& frame = request.frame;
  settings.frame = frame;
  if (!frame.IsMap()) {
    settings.geographic = false;
    if (request.surface.source_shape) {
      settings.source_shape = [&frame, map_shape = request.surface.source_shape](uint32_t source, uint32_t oid) {
        return frame.In(map_shape(source, oid));
      };
    }
  }
  return settings;
}

/// One run of the polygons of a request: the surface's builder, the writer of its rows, and what the run reports.
class TinPolygonRun {
 public:
  TinPolygonRun(const TinPolygonRequest& request, const TinSearch& search, Table& polygons,
                const std::function<void(const std::wstring& facility)>& unbuilt)
      : request_(request),
        search_(search),
        unbuilt_(unbuilt),
        defaults_(SortedDefaults(request.default_breaks)),
        names_(FacilityNames(request)),
        settings_(BuildTinSettings(request, defaults_, names_)),
        builder_(settings_),
        writer_(polygons, names_, request.surface.keep_going) {
    report_.search_factor = settings_.cost_factor;
  }

  TinPolygonReport Run() {
    if (settings_.mode != TinPolygonMode::kOverlapping) {
      BuildTogether();
    } else {
      BuildEachAlone();
    }
    return std::move(report_);
  }

 private:
  PolygonEntries Build(std::vector<ServiceAreaLineRecord> records) {
    PolygonEntries entries;
    std::vector<int32_t> failed;
    request_.frame.In(records);
    if (builder_.Generate(std::move(records), entries, failed) == TinPolygonOutcome::kNoEdgesTraversed) {
      if (settings_.mode != TinPolygonMode::kOverlapping) throw HrException(E_FAIL, Message::NoEdgesTraversed);
      // One facility's search: the error is the user's to see, and the other facilities still get their polygons.
      if (request_.error) request_.error(E_FAIL, Message::NoEdgesTraversed);
      return {};
    }
    for (int32_t id : failed) {
      if (!told_.insert(id).second) continue;
      unbuilt_(NameOf(names_, id));
      report_.partial = true;
    }
    return entries;
  }

  /// One search of all facilities, as far as the largest break of any facility, not only of the defaults: a facility
  /// with breaks of its own that go further is cut at its own cutoff, not at the defaults'.
  void BuildTogether() {
    std::vector<size_t> all(request_.facilities.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    double largest = defaults_.empty() ? 0 : defaults_.back();
    for (const TinFacility& facility : request_.facilities) {
      if (!facility.breaks.empty()) largest = std::max(largest, facility.breaks.back());
    }
    const double limit = largest * report_.search_factor;
    std::vector<ServiceAreaLineRecord> records = search_(all, limit, report_.search_factor);
    if (settings_.mode == TinPolygonMode::kNonOverlapping) {
      // A facility that the search left no street within its breaks has no polygon, which is said.
      std::map<int32_t, double> least;
      for (const ServiceAreaLineRecord& record : records) {
        const auto [at, added] = least.try_emplace(record.facility_id, record.from_cost);
        if (!added) at->second = std::min(at->second, record.from_cost);
      }
      for (const TinFacility& facility : request_.facilities) {
        if (facility.breaks.empty()) continue;
        const auto found = least.find(facility.id);
        if (found == least.end() || found->second >= facility.breaks.back()) Unbuilt(facility);
      }
    }
    writer_.Write(Build(std::move(records)));
    // Polygons apart stepped as each facility's were drawn.
    if (settings_.mode == TinPolygonMode::kMerged) builder_.StepProgress();
  }

  /// Overlapping polygons: one search and one surface per facility. A facility that fails is said and skipped; a
  /// later success does not hide it.
  void BuildEachAlone() {
    for (size_t i = 0; i < request_.facilities.size(); ++i) {
      const TinFacility& facility = request_.facilities[i];
      if (facility.breaks.empty()) continue;
      std::optional<PolygonEntries> entries = BuildAlone(i);
      // Rows that cannot be written end the run: they are not a facility's failure to build.
      if (!entries) continue;
      writer_.Write(*entries);
      builder_.StepProgress();
    }
  }

  /// Nothing when the facility's polygons could not be built, which is said.
  std::optional<PolygonEntries> BuildAlone(size_t i) {
    const TinFacility& facility = request_.facilities[i];
    const double largest = facility.breaks.back();
    try {
      const size_t alone[] = {i};
      std::vector<ServiceAreaLineRecord> records = search_(alone, largest * kSearchBeyondBreaks, kSearchBeyondBreaks);
      const double reached = LargestCost(records);
      // One that reached nothing has nothing to build; one whose delay is spent only beyond its breaks reaches ground
      // past them and none within.
      PolygonEntries entries = reached < 0 ? PolygonEntries{} : Build(std::move(records));
      if (!std::ranges::any_of(entries,
                               [](const PolygonEntry& entry) { return entry.polygon && !entry.polygon->IsEmpty(); })) {
        Unbuilt(facility);
        return std::nullopt;
      }
      if (reached < largest) {
        report_.partial = true;
        report_.short_of_breaks.push_back({facility.name, reached, largest});
      }
      return entries;
    } catch (const HrException& failure) {
      if (EndsTheRun(failure)) throw;
      Unbuilt(facility);
      return std::nullopt;
    }
  }

  /// Says once that the facility has no polygon, which makes the solve partial.
  void Unbuilt(const TinFacility& facility) {
    if (told_.insert(facility.id).second) unbuilt_(facility.name);
    report_.partial = true;
  }

  const TinPolygonRequest& request_;
  const TinSearch& search_;
  const std::function<void(const std::wstring& facility)>& unbuilt_;
  const std::vector<double> defaults_;
  const std::map<int32_t, std::wstring> names_;
  /// The facilities already said to have no polygon.
  std::set<int32_t> told_;
  const TinPolygonSettings settings_;
  TinPolygonBuilder builder_;
  TinPolygonWriter writer_;
  TinPolygonReport report_;
};

}  // namespace

TinPolygonMode ChooseTinPolygonMode(bool overlap, bool merge) {
  if (overlap) return TinPolygonMode::kOverlapping;
  return merge ? TinPolygonMode::kMerged : TinPolygonMode::kNonOverlapping;
}

TinPolygonReport RunTinPolygons(const TinPolygonRequest& request, const TinSearch& search, Table& polygons,
                                const std::function<void(const std::wstring& facility)>& unbuilt) {
  return TinPolygonRun(request, search, polygons, unbuilt).Run();
}

}  // namespace kovu::sa
