/*
 * Declares the parameters of two layer tools and carries their values into a location-allocation
 * solver. Both tools reduce the problem type and the decay keyword to a Choices, which then
 * decides which other values reach the solver, which fields are enabled and which messages are set
 * or dropped. For a blank or unknown problem type or decay the travel mode tool falls back to a
 * default, while the attribute tool refuses it through CheckSetting. The configuration, update and
 * check steps of a tool test the same conditions, so a change to one of them has to be carried
 * into the others.
 */
#include "travexor/gptools/analysis/make_layer/location_allocation_layer_tools.h"

#include "platform/framework/text.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"

namespace kovu {
namespace {

using Problem = LocationAllocationProblemType;

// The offered keywords come from the same table that Choices reads with, so a keyword added there
// is both offered and understood in the two tools.
gp::Parameter ProblemChoice(std::wstring_view name, std::wstring_view display_name, std::wstring_view category) {
  return {name,          display_name,          gp::StringType(),
          gp::kOptional, L"MINIMIZE_IMPEDANCE", gp::KeywordsOf(kProblemTypeKeywords),
          category};
}

// The initial LINEAR agrees with the fallback in Choices, so an untouched parameter and an
// unreadable one lead to the same decay.
gp::Parameter DecayChoice(std::wstring_view name, std::wstring_view display_name, std::wstring_view category) {
  return {name,    display_name, gp::StringType(), gp::kOptional, L"LINEAR", gp::KeywordsOf(kTransformationKeywords),
          category};
}

// The initial value is given as text whatever the type: the share's L"10" belongs to a double, the
// count's L"1" to a long.
gp::Parameter Number(std::wstring_view name, std::wstring_view display_name, Ref<gp::DataType> type,
                     std::wstring_view initial, std::wstring_view category = {}) {
  return {name, display_name, std::move(type), gp::kOptional, std::wstring(initial), {}, category};
}

/// What the keyword parameters say; an unknown problem type or decay function is the first of its kind.
struct Choices {
  Problem problem;
  ImpedanceTransformation decay;

  // Falls back instead of failing, because the update and check steps build a Choices from
  // keywords that may still be blank or wrong.
  Choices(const gp::Parameter& problem_type, const gp::Parameter& decay_type)
      : problem(problem_type.Choice(kProblemTypeKeywords).value_or(Problem::kMinimizeWeightedImpedance)),
        decay(decay_type.Choice(kTransformationKeywords).value_or(ImpedanceTransformation::kLinear)) {}

  /// The two types that search the number of facilities.
  bool SearchesCount() const {
    // For these two the count is neither handed to the solver nor checked, and its field is
    // disabled.
    return problem == Problem::kMaximizeCoverageMinimizeFacilities || problem == Problem::kTargetMarketShare;
  }
};

// Each value counts under one problem type only. Under that type a blank is refused as well; under
// the others the message is dropped, so that a leftover value in a disabled field cannot stop the
// tool.
void CheckShareAndCapacity(const Choices& choices, gp::Parameter& share, gp::Parameter& capacity) {
  const double target = share.Double().value_or(0);
  // The range excludes 0 and includes 100: a share of 100 passes, while 0 and 100.5 are refused.
  // The blank is tested by itself, though it would also read as 0.
  if (choices.problem == Problem::kTargetMarketShare && (share.IsEmpty() || target <= 0 || target > 100)) {
    share.SetError(gp::msg::kTargetShareOutOfRange);
  } else if (choices.problem != Problem::kTargetMarketShare) {
    share.ClearMessage();
  }
  // A capacity of 0.5 passes, 0 and a blank do not.
  if (choices.problem == Problem::kMaximizeCapacitatedCoverage &&
      (capacity.IsEmpty() || capacity.Double().value_or(0) <= 0)) {
    capacity.SetError(gp::msg::kSearchLimitNotPositive);
  } else if (choices.problem != Problem::kMaximizeCapacitatedCoverage) {
    capacity.ClearMessage();
  }
}

// Checks the two values that may be left blank: a blank one gets no error here, and the
// configuration supplies or skips it.
void CheckCountAndDecay(const gp::Parameters& parameters, const Choices& choices, gp::Parameter& count,
                        gp::Parameter& decay_type, gp::Parameter& decay) {
  if (choices.SearchesCount()) {
    count.ClearMessage();
  } else if (count.Long() && *count.Long() <= 0) {
    count.SetError(gp::msg::kSearchLimitNotPositive);
  }
  if (EqualsNoCase(decay_type.Text(), L"LINEAR")) {
    decay.ClearMessage();
  } else if (decay.Double() && *decay.Double() == 0.0) {
    decay.SetError(gp::msg::kDecayParameterZero);
  }
  (void)parameters;
}

}  // namespace

// The base class reads the network and the layer name by position, so those two must stay first.
// The others are looked up by name.
gp::Parameters GPRZMakeLocationAllocationAnalysisLayer::ParameterInfo() const {
  // Made ahead of the list because the shared maker takes no category; with it set, the cutoff is
  // grouped with the problem type's parameters.
  gp::Parameter cutoff = MakeCutoffParameter();
  cutoff.category = Message::ProblemTypeCategory;
  const std::wstring_view category = Message::ProblemTypeCategory;
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTravelDirectionParameter(TravelDirection::kFromFacility),
      ProblemChoice(kProblemType, Message::ProblemTypeParameter, category),
      cutoff,
      Number(kCount, Message::FacilitiesToFindParameter, gp::LongType(), L"1", category),
      DecayChoice(kDecayType, Message::DecayFunctionTypeParameter, category),
      Number(kDecayParameter, Message::DecayFunctionParameterValueParameter, gp::DoubleType(), L"1", category),
      Number(kTargetShare, Message::TargetMarketShareParameter, gp::DoubleType(), L"10", category),
      Number(kCapacity, Message::CapacityParameter, gp::DoubleType(), L"1", category),
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      MakeLineShapeParameter(LineShapes::kStraight),
      MakeAccumulateAttributesParameter(),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kSkip),
  };
}

// The time of day is a departure when travel starts at the facilities and an arrival otherwise. A
// blank or unknown direction gives no choice, compares unequal and so counts as an end time.
std::optional<TimeOfDayUsage> GPRZMakeLocationAllocationAnalysisLayer::UsageOfTimeOfDay(
    const gp::Parameters& parameters) const {
  const bool from = parameters[kDirection].Choice(kFacilityDirectionKeywords) == TravelDirection::kFromFacility;
  return from ? TimeOfDayUsage::kStartTime : TimeOfDayUsage::kEndTime;
}

// Hands over only what the problem type and the decay use; what is skipped stays as the solver
// already has it.
void GPRZMakeLocationAllocationAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZLocationAllocationSolver>();
  const Choices choices(parameters[kProblemType], parameters[kDecayType]);
  // Without a readable direction the solver keeps its own.
  if (const auto direction = parameters[kDirection].Choice(kFacilityDirectionKeywords)) {
    solver->put_TravelDirection(*direction);
  }
  solver->put_ProblemType(choices.problem);
  if (!choices.SearchesCount()) {
    if (const auto count = parameters[kCount].Long()) solver->put_NumberFacilitiesToLocate(*count);
  }
  // A blank cutoff is passed on as a null variant, which differs from a cutoff of 0 and from not
  // calling the setter: it replaces a cutoff that the solver may already hold.
  const std::optional<double> cutoff = parameters[kCutoff].Double();
  solver->put_DefaultCutoff(cutoff ? Variant(*cutoff) : Variant::Null());
  solver->put_ImpedanceTransformation(choices.decay);
  // A linear decay takes no parameter. For the others a blank one becomes 1.0, so POWER without a
  // number is set up with 1.0.
  if (choices.decay != ImpedanceTransformation::kLinear) {
    solver->put_TransformationParameter(parameters[kDecayParameter].Double().value_or(1.0));
  }
  if (choices.problem == Problem::kTargetMarketShare) {
    if (const auto share = parameters[kTargetShare].Double()) solver->put_TargetMarketSharePercentage(*share);
  }
  ApplyLineShape(parameters[kLineShape], *solver);
  if (choices.problem == Problem::kMaximizeCapacitatedCoverage) {
    solver->put_DefaultCapacity(parameters[kCapacity].Double().value_or(0.0));
  }
}

// Enables the fields by the same tests that LayerConfigurationHook uses to pass their values on.
void GPRZMakeLocationAllocationAnalysisLayer::UpdateOwnParameters(gp::Parameters& parameters,
                                                                  const NetworkDescription*) {
  const Choices choices(parameters[kProblemType], parameters[kDecayType]);
  const std::wstring decay = parameters[kDecayType].Text();
  parameters[kCount].enabled = !choices.SearchesCount();
  parameters[kTargetShare].enabled = choices.problem == Problem::kTargetMarketShare;
  parameters[kCapacity].enabled = choices.problem == Problem::kMaximizeCapacitatedCoverage;
  // Names the keywords that take a parameter instead of excluding LINEAR, so a blank or unknown
  // keyword leaves the field disabled, in line with the linear fallback in Choices.
  parameters[kDecayParameter].enabled = EqualsNoCase(decay, L"POWER") || EqualsNoCase(decay, L"EXPONENTIAL");
}

// Runs at the end of MakeLayerTool::UpdateMessages, before the solver's stored refusals: an error
// set here keeps those from being shown.
void GPRZMakeLocationAllocationAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  const Choices choices(parameters[kProblemType], parameters[kDecayType]);
  CheckPositive(parameters[kCutoff]);
  CheckCountAndDecay(parameters, choices, parameters[kCount], parameters[kDecayType], parameters[kDecayParameter]);
  CheckShareAndCapacity(choices, parameters[kTargetShare], parameters[kCapacity]);
}

// As in the other tool, the network and the layer name must stay first because the base class
// reads them by position.
gp::Parameters GPRZCreateLocationAllocationLayer::ParameterInfo() const {
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      MakeImpedanceAttributeParameter(),
      {kDirection, Message::TravelFromParameter, gp::StringType(), gp::kOptional, L"FACILITY_TO_DEMAND",
       gp::KeywordsOf(kDemandDirectionKeywords)},
      ProblemChoice(kProblemType, Message::LAProblemTypeParameter, {}),
      Number(kCount, Message::DefaultFacilitiesToFindParameter, gp::LongType(), L"1"),
      Number(kCutoff, Message::ImpedanceCutoffParameter, gp::DoubleType(), L""),
      DecayChoice(kTransformation, Message::ImpedanceTransformationParameter, {}),
      Number(kParameter, Message::ImpedanceParameterParameter, gp::DoubleType(), L"1"),
      Number(kTargetShare, Message::TargetMarketShareParameter, gp::DoubleType(), L"10"),
      Accumulators(),
      UTurns(),
      Restrictions(),
      Hierarchy(),
      PathShape(LineShapes::kStraight),
      Number(kCapacity, Message::DefaultCapacityParameter, gp::DoubleType(), L"1"),
      {kTimeOfDay, Message::StartTimeParameter, gp::DateType(), gp::kOptional},
      OutputLayer(),
  };
}

// Each answer of the solver goes through CheckSetting, so the first refusal puts an error on its
// parameter and ends the method with the later values not set. MakeLayerTool::ConfigureSolver
// catches the exception and keeps the message.
void GPRZCreateLocationAllocationLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZLocationAllocationSolver>();
  // Used only to decide which values apply. Its fallbacks do not reach the solver: an unknown
  // transformation reads as linear here, but RequireChoice below refuses it.
  const Choices choices(parameters[kProblemType], parameters[kTransformation]);
  gp::Parameter& direction = parameters[kDirection];
  CheckSetting(direction, solver->put_TravelDirection(RequireChoice(direction, kDemandDirectionKeywords)));
  gp::Parameter& problem = parameters[kProblemType];
  CheckSetting(problem, solver->put_ProblemType(RequireChoice(problem, kProblemTypeKeywords)));
  gp::Parameter& count = parameters[kCount];
  // A blank count becomes 1, so the solver is given a definite number whenever it does not search
  // for one.
  if (!choices.SearchesCount()) CheckSetting(count, solver->put_NumberFacilitiesToLocate(count.Long().value_or(1)));
  gp::Parameter& cutoff = parameters[kCutoff];
  // A blank cutoff is handed over as null, meaning none; 0 would be a limit.
  CheckSetting(cutoff,
               solver->put_DefaultCutoff(cutoff.IsEmpty() ? Variant::Null() : Variant(cutoff.Double().value_or(0))));
  gp::Parameter& transformation = parameters[kTransformation];
  CheckSetting(transformation,
               solver->put_ImpedanceTransformation(RequireChoice(transformation, kTransformationKeywords)));
  gp::Parameter& parameter = parameters[kParameter];
  if (choices.decay != ImpedanceTransformation::kLinear) {
    CheckSetting(parameter, solver->put_TransformationParameter(parameter.Double().value_or(1.0)));
  }
  gp::Parameter& share = parameters[kTargetShare];
  // A blank share is not set here, so the solver keeps its own; CheckShareAndCapacity then puts
  // the error on the parameter.
  if (choices.problem == Problem::kTargetMarketShare && !share.IsEmpty()) {
    CheckSetting(share, solver->put_TargetMarketSharePercentage(share.Double().value_or(0)));
  }
  CheckSetting(parameters[kPathShape], solver->put_OutputLines(RequirePathShape(parameters[kPathShape])));
  // The time settings belong to another interface of the same solver. The time is a start time in
  // either direction here, unlike in the travel mode tool.
  ApplyTimeOfDay(parameters[kTimeOfDay], TimeOfDayUsage::kStartTime, *SolverAs<IRZTimeAwareSolverSettings>());
  gp::Parameter& capacity = parameters[kCapacity];
  if (choices.problem == Problem::kMaximizeCapacitatedCoverage && !capacity.IsEmpty()) {
    CheckSetting(capacity, solver->put_DefaultCapacity(capacity.Double().value_or(0)));
  }
}

void GPRZCreateLocationAllocationLayer::UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) {
  const Choices choices(parameters[kProblemType], parameters[kTransformation]);
  parameters[kCount].enabled = !choices.SearchesCount();
  // Compares the text and not the Choices, so the field is disabled for LINEAR alone.
  parameters[kParameter].enabled = !EqualsNoCase(parameters[kTransformation].Text(), L"LINEAR");
  parameters[kTargetShare].enabled = choices.problem == Problem::kTargetMarketShare;
  parameters[kCapacity].enabled = choices.problem == Problem::kMaximizeCapacitatedCoverage;
}

void GPRZCreateLocationAllocationLayer::CheckOwnParameters(gp::Parameters& parameters) {
  const Choices choices(parameters[kProblemType], parameters[kTransformation]);
  gp::Parameter& time = parameters[kTimeOfDay];
  // A blank time is left alone, since the parameter is optional.
  if (!time.IsEmpty() && IsTimeOfDayOutOfRange(time)) time.SetError(gp::msg::kDateOutOfRange, kTimesOfDayInRange);
  CheckCountAndDecay(parameters, choices, parameters[kCount], parameters[kTransformation], parameters[kParameter]);
  gp::Parameter& cutoff = parameters[kCutoff];
  // Text that gives no number reads as 1 and so gets no message here; 0 and -5 do.
  if (!cutoff.IsEmpty() && cutoff.Double().value_or(1) <= 0) cutoff.SetError(gp::msg::kSearchLimitNotPositive);
  CheckShareAndCapacity(choices, parameters[kTargetShare], parameters[kCapacity]);
}

}  // namespace kovu
