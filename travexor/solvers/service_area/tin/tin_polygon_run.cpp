#include "travexor/solvers/service_area/tin/tin_polygon_run.h"

#include <algorithm>
#include <map>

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

}  // namespace

TinPolygonMode ChooseTinPolygonMode(bool overlap, bool merge) {
  if (overlap) return TinPolygonMode::kOverlapping;
  return merge ? TinPolygonMode::kMerged : TinPolygonMode::kNonOverlapping;
}

TinPolygonReport RunTinPolygons(const TinPolygonRequest& request, const TinSearch& search, Table& polygons,
                                const std::function<void(const std::wstring& facility)>& unbuilt) {
  TinPolygonReport report;
  TinPolygonSettings settings = request.surface;
  settings.mode = ChooseTinPolygonMode(request.overlap, request.merge);
  settings.rings = request.rings;
  // The default breaks in ascending order, as every facility's are: a list stored as 15, 5, 10 still reaches 15.
  std::vector<double> defaults = request.default_breaks;
  std::sort(defaults.begin(), defaults.end());
  std::map<int32_t, std::wstring> names;
  bool all_default = true;
  for (const TinFacility& facility : request.facilities) {
    settings.facility_breaks[facility.id] = facility.breaks;
    names[facility.id] = facility.name;
    all_default &= AgreesWithDefaults(facility.breaks, defaults);
  }
  settings.facility_breaks[-1] = defaults;
  settings.facility_names = names;
  const bool searches_beyond = settings.mode != TinPolygonMode::kNonOverlapping || all_default;
  report.search_factor = searches_beyond ? kSearchBeyondBreaks : 1.0;
  settings.cost_factor = report.search_factor;

  const auto name_of = [&](int32_t id) {
    const auto found = names.find(id);
    return found != names.end() ? found->second : std::wstring();
  };
  if (request.progress) {
    settings.announce = [&](int32_t id) {
      request.progress(Message::BuildingPolygonsFor(request.output_name, name_of(id)));
    };
  }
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
  TinPolygonBuilder builder(settings);
  TinPolygonWriter writer(polygons, names);
  const auto build = [&](std::vector<ServiceAreaLineRecord> records) {
    PolygonEntries entries;
    std::vector<int32_t> failed;
    frame.In(records);
    if (builder.Generate(std::move(records), entries, failed) == TinPolygonOutcome::kNoEdgesTraversed) {
      throw HrException(E_FAIL, Message::NoEdgesTraversed);
    }
    for (int32_t id : failed) {
      unbuilt(name_of(id));
      report.partial = true;
    }
    return entries;
  };

  if (settings.mode != TinPolygonMode::kOverlapping) {
    std::vector<size_t> all(request.facilities.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    // As far as the largest break of any facility, not only of the defaults: a facility with breaks of its own that
    // go further is cut at its own cutoff, not at the defaults'.
    double largest = defaults.empty() ? 0 : defaults.back();
    for (const TinFacility& facility : request.facilities) {
      if (!facility.breaks.empty()) largest = std::max(largest, facility.breaks.back());
    }
    const double limit = largest * report.search_factor;
    writer.Write(build(search(all, limit, report.search_factor)));
    return report;
  }
  // Overlapping polygons: one search and one surface per facility. A facility that fails is said and skipped; a
  // later success does not hide it.
  for (size_t i = 0; i < request.facilities.size(); ++i) {
    const TinFacility& facility = request.facilities[i];
    if (facility.breaks.empty()) continue;
    const double largest = facility.breaks.back();
    PolygonEntries entries;
    try {
      const size_t alone[] = {i};
      std::vector<ServiceAreaLineRecord> records = search(alone, largest * kSearchBeyondBreaks, kSearchBeyondBreaks);
      // A search that reached nothing fails to build below and is said there.
      if (const double reached = LargestCost(records); reached < largest) {
        report.partial = true;
        if (reached >= 0) report.short_of_breaks.push_back({facility.name, reached, largest});
      }
      entries = build(std::move(records));
    } catch (const HrException& failure) {
      if (EndsTheRun(failure)) throw;
      unbuilt(facility.name);
      report.partial = true;
      continue;
    }
    // Rows that cannot be written end the run: they are not a facility's failure to build.
    writer.Write(entries);
  }
  return report;
}

}  // namespace kovu::sa
