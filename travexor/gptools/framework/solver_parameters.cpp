/*
 * Carries the parameters of a tool over into the definition of its solver. ApplySolverParameters
 * walks kSettings, which pairs a parameter pointer of SolverParameters with the SettingWriter
 * method that applies it, and skips pointers that are null. The methods signal failure by
 * throwing; Guard turns that into a code, which ends the walk and is reported together with its
 * reason. Settings applied before the failure stay in the solver, as nothing here undoes them.
 */
#include "travexor/gptools/framework/solver_parameters.h"

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "travexor/gptools/framework/hierarchy_settings.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/gptools/helpers/tool_steps.h"

namespace kovu {
namespace {

/// Each method applies one parameter, or throws.
struct SettingWriter {
  const SolverParameters& parameters;
  IRZSolverDefinition& solver;
  const NetworkDescription* network;
  IRZContext* context;
  Messages* messages;

  // For settings that cannot do without a network: a missing one becomes E_FAIL for that setting,
  // whereas Mode simply passes over it.
  const NetworkDescription& Network() const {
    if (!network) throw HrException(E_FAIL);
    return *network;
  }

  void Mode(gp::Parameter& parameter) const {
    if (!network) return;
    Ref<TravelMode> mode = FindTravelModeByName(*parameter.value, network, ModeKinds::kAny);
    // The network's own modes are searched by the cleaned text, and a match is used only if the
    // first lookup found nothing.
    if (const auto* named = network->FindTravelMode(CleanListEntry(parameter.Text())); named && !mode) {
      mode = Make<TravelMode>(*named);
    }
    if (!mode || mode->ProblemOn(*network)) return;
    Check(Require<IRZSolverTravelModeDefinition>(&solver)->ApplyTravelMode(context, mode));
  }

  void Impedance(gp::Parameter& parameter) const {
    Check(solver.put_ImpedanceAttributeName(CleanListEntry(parameter.Text())));
  }

  void UTurns(gp::Parameter& parameter) const {
    const std::optional<UTurnPolicy> policy = parameter.Choice(kUTurnKeywords);
    // Text that is not one of the keywords has no policy, and fails with E_UNEXPECTED instead of
    // falling back to a default.
    Check(policy ? solver.put_RestrictUTurns(*policy) : E_UNEXPECTED);
  }

  void Restrictions(gp::Parameter& parameter) const {
    // The check edits this list in place, so it has to run before the names go to the solver. An
    // empty message means that nothing needs reporting. Without check_restrictions the network is
    // not touched, so the names can be applied even where there is none.
    std::vector<std::wstring> names = ParameterTextToStringArray(parameter);
    const GPMessage warning =
        parameters.check_restrictions ? RemoveUndefinedRestrictionNames(names, Network()) : GPMessage();
    if (warning != GPMessage()) ReportOnParameter(warning, parameter, messages);
    Check(solver.put_RestrictionAttributeNames(Make<StringArray>(names)));
  }

  void Accumulate(gp::Parameter& parameter) const {
    Check(solver.put_AccumulateAttributeNames(Make<StringArray>(ParameterTextToStringArray(parameter))));
  }

  void UseHierarchy(gp::Parameter& parameter) const {
    // All hierarchy attributes of the network go in as one comma-separated text, before the switch
    // is set. This needs the network even when the parameter is false.
    solver.put_HierarchyAttributeName(Join(ListNetworkAttributeNames(Network(), AttributeUsage::kHierarchy), L","));
    Check(solver.put_UseHierarchy(parameter.Bool()));
  }

  void HierarchyRanges(gp::Parameter& parameter) const {
    constexpr int32_t kLevels = 3;
    const auto ranges = Require<IGPRZHierarchySettings>(parameter.value);
    // Kept before InitFromRanges writes into the same value, because the answer is needed again at
    // the end: ranges that came from the network are to be reset on binding, while ranges that the
    // user gave must stay.
    const bool from_network = parameter.IsEmpty();
    // A network without levels leaves the default cutoffs.
    if (from_network) ranges->InitFromRanges(network);
    Check(solver.put_HierarchyLevelCount(kLevels));
    // Three levels are divided by two cutoffs, so the loop writes the maximum of levels 1 and 2,
    // and level 3 gets none.
    for (int32_t level = 1; level < kLevels; ++level) {
      Check(solver.put_HierarchyMaxValue(level, Get(ranges, &IGPRZHierarchySettings::get_Cutoff, level)));
    }
    Check(solver.put_ResetHierarchyRangesOnBind(from_network));
  }

  void TimeOfDay(gp::Parameter& parameter) const {
    const auto settings = As<IRZTimeAwareSolverSettings>(&solver);
    // Throws when the solver has no time settings, which is what makes the use of `settings` on
    // the next line valid. The usage is written even when the parameter holds no date.
    Check(settings ? settings->put_TimeOfDayUsage(parameters.time_of_day_usage) : E_UNEXPECTED);
    if (const std::optional<OleDate> date = parameter.Date()) Check(settings->put_TimeOfDay(date->days));
  }

  void Zone(gp::Parameter& parameter) const {
    // Unlike TimeOfDay, this passes over a solver without time settings. Any text other than
    // "UTC", an empty one included, counts as local time.
    if (const auto settings = As<IRZTimeAwareSolverSettings>(&solver)) {
      settings->put_TimeOfDayIsUTC(EqualsNoCase(parameter.Text(), L"UTC"));
    }
  }

  void IgnoreInvalid(gp::Parameter& parameter) const {
    // The network is not read here, but without one the setting fails with E_FAIL.
    Check(network ? solver.put_IgnoreInvalidLocations(parameter.Bool()) : E_FAIL);
  }
};

// The order of the rows is the order of application. The travel mode comes first, so that where a
// later parameter sets the same thing, the later one has the last word. check_restrictions and
// time_of_day_usage have no row: they are read while restrictions and time_of_day are applied, and
// have no effect when those pointers are null.
constexpr std::pair<gp::Parameter * SolverParameters::*, void (SettingWriter::*)(gp::Parameter&) const> kSettings[] = {
    {&SolverParameters::travel_mode, &SettingWriter::Mode},
    {&SolverParameters::impedance, &SettingWriter::Impedance},
    {&SolverParameters::u_turn_policy, &SettingWriter::UTurns},
    {&SolverParameters::restrictions, &SettingWriter::Restrictions},
    {&SolverParameters::accumulate, &SettingWriter::Accumulate},
    {&SolverParameters::use_hierarchy, &SettingWriter::UseHierarchy},
    {&SolverParameters::hierarchy_settings, &SettingWriter::HierarchyRanges},
    {&SolverParameters::time_of_day, &SettingWriter::TimeOfDay},
    {&SolverParameters::time_zone, &SettingWriter::Zone},
    {&SolverParameters::ignore_invalid_locations, &SettingWriter::IgnoreInvalid},
};

}  // namespace

HRESULT ApplySolverParameters(const SolverParameters& parameters, IRZSolver& solver, const NetworkDescription* network,
                              IRZContext* context, Messages* messages) {
  const auto definition = As<IRZSolverDefinition>(&solver);
  if (!definition) return E_FAIL;
  const SettingWriter writer{parameters, *definition, network, context, messages};
  for (const auto& setting : kSettings) {
    gp::Parameter* parameter = parameters.*setting.first;
    // The reason that the refusal names is this setting's own, never what an earlier failure left behind.
    SetErrorInfo(std::nullopt);
    const HRESULT code = parameter ? Guard([&] { (writer.*setting.second)(*parameter); }) : S_OK;
    if (Succeeded(code)) continue;
    ReportOnParameter(WithReason(gp::Error(gp::msg::kSolverSettingRefused), code), *parameter, messages);
    return code;
  }
  return S_OK;
}

}  // namespace kovu
