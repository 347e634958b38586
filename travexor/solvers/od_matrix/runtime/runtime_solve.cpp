/*
 * Solves the matrix with the search engine: it settles the target counts, creates a matrix that
 * holds the locations, plans the search as stages and runs these as jobs. The plan rests on a
 * MatrixProblem, a plain summary of the job, session and settings. Counts and matrix must be ready
 * before the jobs run, because RunRuntimeODJobs turns the records into search locations and stores
 * costs straight into the matrix. If lines are wanted, a callback writes them while later jobs may
 * still be searching.
 */
#include "travexor/solvers/od_matrix/runtime/runtime_solve.h"

#include <algorithm>

#include "platform/framework/json.h"
#include "platform/framework/usable_cpus.h"
#include "travexor/locating/map_tolerances.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/od_matrix/messages.h"
#include "travexor/solvers/od_matrix/od_output.h"
#include "travexor/solvers/od_matrix/runtime/search_jobs.h"

namespace kovu::od {
namespace {

/// On this path a count of 0, or one beyond the number of destinations, stands for the default. A split has no counts.
void ResolveTargetCounts(MatrixJob& job) {
  // With 50 destinations, counts of 0, -3 and 51 all become the settings' count, while 1 and 50
  // are kept.
  for (LocationRecord& origin : job.origins.records) {
    if (job.settings.split_count != 0) {
      origin.target_count = kAllTargets;
    } else if (origin.target_count < 1 || origin.target_count > std::ssize(job.destinations.records)) {
      origin.target_count = job.settings.TargetCount();
    }
  }
}

// At least 1, even for a setting of 0 or less; a setting of 16 on 4 usable cores gives 4.
int32_t ThreadCount(SolveSession& session) {
  const auto cores = static_cast<int32_t>(UsableCpuCount());
  return std::max(1, std::min(session.tuning().GetSolverThreadCount(), cores));
}

// In geographic coordinates the top and bottom of a box can differ in metres, so all four sides
// are measured. An empty box or a missing reference gives 0, which IsDense takes for a very small
// area.
double GetOriginsExtentLength(Table& origins) {
  const Envelope box = origins.Extent();
  const Ref<SpatialReference> reference = origins.GetSpatialReference();
  if (box.IsEmpty() || !reference) return 0;
  const Vertex corners[] = {{box.xmin, box.ymin}, {box.xmin, box.ymax}, {box.xmax, box.ymax}, {box.xmax, box.ymin}};
  double longest = 0;
  for (size_t i = 0; i < std::size(corners); ++i) {
    longest =
        std::max(longest, HorizontalDistanceInMetres(corners[i], corners[(i + 1) % std::size(corners)], reference));
  }
  return longest;
}

// Without the property the result is kNoGenerationLevel, which cannot match the level 1 that the
// planner tests for.
int32_t GetMinimumHierarchyGenerationLevel(SolveSession& session) {
  for (const auto& [name, text] : session.network().schema().properties) {
    if (name != L"GeneratedHierarchyImpedanceProperties") continue;
    const Json by_impedance = Json::TryParse(text).value_or(Json());
    return by_impedance[session.impedance().name].Get(L"MinimumHierarchyGenerationLevel", kNoGenerationLevel);
  }
  return kNoGenerationLevel;
}

MatrixProblem DescribeProblem(const MatrixJob& job) {
  SolveSession& session = job.session;
  const int32_t generation_level = GetMinimumHierarchyGenerationLevel(session);
  // The extent is measured at level 1 only, since the planner does not ask IsDense at other
  // levels.
  return {.origin_count = std::ssize(job.origins.records),
          .destination_count = std::ssize(job.destinations.records),
          .thread_count = ThreadCount(session),
          .split_count = job.settings.split_count,
          .uses_time = job.UsesTimeOfDay(),
          .uses_hierarchy = job.UsesHierarchy(),
          .has_generated_hierarchy = HasKovuHFAttribute(session.network().schema()),
          .generation_level = generation_level,
          .extent_meters = generation_level == 1 ? GetOriginsExtentLength(*job.origins.table) : 0,
          .requested_code = session.tuning().GetGHODSolverAlgo()};
}

void BuildRuntimeODResult(MatrixJob& job) {
  job.matrix = Make<RZODCostMatrixResult>();
  InitializeCostMatrix(job.session, *job.matrix, L"ODMatrixFromODSearch");
  job.AddLocationsToMatrix();
}

}  // namespace

void SolveRuntime(MatrixJob& job) {
  Solve_base engine(job.session);
  ResolveTargetCounts(job);
  BuildRuntimeODResult(job);
  const MatrixProblem problem = DescribeProblem(job);
  const std::vector<SearchStage> stages = BuildRuntimeSearchStages(problem);
  job.session.metrics().top_hierarchy_level = job.session.tuning().GetTopHierarchyLevel(job.session.network());
  if (problem.uses_hierarchy && problem.has_generated_hierarchy) job.search_text = stages.back().code;
  if (!job.settings.populate_lines) return RunRuntimeODJobs(job, engine, stages, problem.thread_count, [](size_t) {});

  RZODCostMatrixOutput output(job, {.draw_lines = job.settings.output_lines == OutputLineType::kStraight,
                                    .always_named = true,
                                    .polls_each_origin = true});
  // The count runs from the first origin and can repeat: 10 origins in two jobs of 5 give 5, 10
  // and, at the end, 10 again.
  RunRuntimeODJobs(job, engine, stages, problem.thread_count,
                   [&](size_t origin_count) { output.WriteRows(origin_count); });
  engine.progressor()->SetMessage(Message::WritingODLines(kODLinesClass));
  output.Finish();
}

}  // namespace kovu::od
