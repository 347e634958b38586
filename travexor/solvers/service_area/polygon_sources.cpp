/*
 * Works out what service-area polygons need from the network and the solve before they are drawn:
 * the sources and areas to leave out, the scale of the ground, and the threads to use. The
 * functions keep no state and can be called in any order.
 */
#include "travexor/solvers/service_area/polygon_sources.h"

#include <algorithm>
#include <numbers>

#include "platform/framework/text.h"
#include "platform/framework/usable_cpus.h"
#include "travexor/base/ground_scale.h"

namespace kovu::sa {

std::vector<uint32_t> SourcesLeftOutOfPolygons(const NetworkSchema& network, const std::vector<std::wstring>& named) {
  std::vector<uint32_t> ids;
  const auto add = [&](const NetworkSource& source) {
    const auto id = static_cast<uint32_t>(source.id);
    // A source that is both named and not locatable, or named twice, is listed once.
    if (std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
  };
  for (const std::wstring& name : named) {
    const NetworkSource* source = network.FindSource(name);
    if (!source) {
      throw HrException(E_INVALIDARG, Format(L"The network \"{}\" has no source named \"{}\".", network.name, name));
    }
    add(*source);
  }
  for (const NetworkSource& source : network.sources) {
    if (!source.locatable) add(source);
  }
  return ids;
}

std::vector<Ref<Geometry>> AreasClosedToTravel(SolveSession& session, const Ref<SpatialReference>& reference) {
  std::vector<Ref<Geometry>> areas;
  for (const Ref<Geometry>& shape : session.barriers().blocking_shapes) {
    if (!shape->IsArea() || shape->IsEmpty()) continue;
    // Projecting changes the shape in place, so it is done on a copy and the session's barrier
    // stays as it was.
    Ref<Geometry> area = shape->Copy();
    if (reference && area->GetSpatialReference()) area->Project(reference);
    areas.push_back(std::move(area));
  }
  return areas;
}

GroundFrame PolygonFrame(const Graph& graph, const SpatialReference* reference) {
  // An empty graph has to leave here, since `minmax` needs at least one junction.
  if (!reference || !reference->IsGeographic() || graph.junction_point.empty()) return {};
  const auto [south, north] = std::ranges::minmax(graph.junction_point, {}, &JunctionPoint::y);
  return GroundFrame(EastScale({0, (south.y + north.y) / 2}, *reference));
}

double FullTurnOfLongitude(const SpatialReference* reference) {
  // In degrees, a unit is π/180 radians and the turn comes to 360.
  return reference && reference->RadiansPerUnit() > 0 ? 2 * std::numbers::pi / reference->RadiansPerUnit() : 0;
}

int ThreadCount(SolveSession& session, size_t tasks) {
  const int32_t asked = session.tuning().GetSolverThreadCount();
  const int hardware = static_cast<int>(UsableCpuCount());
  const int count = asked == SolverTuning::kThreadCountNotSet || asked <= 0 ? hardware : std::min(asked, hardware);
  // With 8 processors, 6 threads asked for and 3 tasks, the answer is 3; with no tasks it is 1.
  return static_cast<int>(std::clamp<size_t>(tasks, 1, static_cast<size_t>(count)));
}

}  // namespace kovu::sa
