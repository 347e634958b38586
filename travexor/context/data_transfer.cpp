#include "travexor/context/data_transfer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <span>

#include "platform/framework/delimited_list.h"
#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"
#include "platform/store/insert_cursor.h"
#include "travexor/base/conversions.h"
#include "travexor/context/class_copy.h"
#include "travexor/context/context.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/violated_constraints.h"

namespace kovu {
namespace {

constexpr std::wstring_view kSpecialtiesClass = L"Specialties", kRouteSeedPointsClass = L"RouteSeedPoints";

/// A context keeps the classes of a vehicle routing problem in one of two layouts. The older list layout, which has a
/// class "Specialties", keeps quantities, capacities and specialty names as blank-separated lists in one text field
/// and the violated constraints as one mask; the numbered layout has a field for each position and pair classes for
/// the specialties.
enum class FleetLayout { kNumbered, kList };

/// The fields of a fleet class that the layout keeps in its own way. Copies by name between the layouts leave them out.
std::vector<std::wstring> LayoutFields(std::wstring_view class_name, FleetLayout layout) {
  const auto numbered = [](std::wstring_view prefix, int count) {
    std::vector<std::wstring> names;
    for (int k = 1; k <= count; ++k) names.push_back(std::wstring(prefix) + std::to_wstring(k));
    return names;
  };
  const auto joined = [](std::initializer_list<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> names;
    for (const auto& part : parts) names.insert(names.end(), part.begin(), part.end());
    return names;
  };
  const bool list = layout == FleetLayout::kList;
  const std::vector<std::wstring> windows =
      list ? std::vector<std::wstring>{L"TimeWindowStart1", L"TimeWindowStart2", L"TimeWindowEnd1", L"TimeWindowEnd2"}
           : std::vector<std::wstring>{L"TimeWindowStart", L"TimeWindowStart2", L"TimeWindowEnd", L"TimeWindowEnd2"};
  if (class_name == kOrdersClass) {
    if (list) {
      return joined({{L"DeliveryQuantities", L"PickupQuantities"},
                     windows,
                     {L"MaxViolationTime1", L"MaxViolationTime2", L"SpecialtyNames", L"Name", L"ViolatedConstraints"}});
    }
    return joined({numbered(L"DeliveryQuantity_", 9),
                   numbered(L"PickupQuantity_", 9),
                   numbered(L"ViolatedConstraint_", 4),
                   windows,
                   {L"MaxViolationTime", L"MaxViolationTime2", L"Name"}});
  }
  if (class_name == kDepotsClass) return windows;
  if (class_name == kDepotVisitsClass) {
    if (list) return {L"TotalLoadedQuantities", L"TotalUnloadedQuantities"};
    return joined({numbered(L"LoadedQuantity_", 9), numbered(L"UnloadedQuantity_", 9)});
  }
  if (class_name == kRoutesClass) {
    if (list) return {L"Capacities", L"Name", L"SpecialtyNames"};
    return joined({numbered(L"Capacity_", 9), {L"Name"}});
  }
  return {};
}

/// The classes of one context, each of which is handed out once.
class ContextTransferState {
 public:
  explicit ContextTransferState(IRZContext& context) {
    const Ref<INamedSet> classes = Get(context, &IRZContext::get_Classes);
    if (!classes) throw HrException(E_INVALIDARG);
    unclaimed_ = MembersOf<Table>(classes);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    is_vehicle_routing_ = solver && EqualsNoCase(Get(solver, &IRZSolver::get_Name), L"Vehicle Routing Problem Solver");
    const bool list =
        std::ranges::any_of(unclaimed_, [](const auto& member) { return member.name == kSpecialtiesClass; });
    layout_ = list ? FleetLayout::kList : FleetLayout::kNumbered;
  }

  bool IsVehicleRouting() const { return is_vehicle_routing_; }
  FleetLayout layout() const { return layout_; }
  const std::vector<NamedMember<Table>>& Unclaimed() const { return unclaimed_; }

  /// Null when there is no class of exactly this name.
  Ref<Table> Claim(std::wstring_view name) {
    const auto member = std::ranges::find(unclaimed_, name, &NamedMember<Table>::name);
    if (member == unclaimed_.end()) return nullptr;
    Ref<Table> table = member->object;
    unclaimed_.erase(member);
    return table;
  }

 private:
  std::vector<NamedMember<Table>> unclaimed_;
  bool is_vehicle_routing_ = false;
  FleetLayout layout_ = FleetLayout::kNumbered;
};

/// Whole numbers only: a mask or a code that is stored as text or as a real number is none.
std::optional<int32_t> IntegerOf(const Variant& value) { return value.IsInteger() ? value.TryInt32() : std::nullopt; }

/// The same failure, with a line that says where it happened above its description.
HrException WithPlace(const std::wstring& place, const HrException& failure) {
  const std::wstring& cause = failure.GetErrorDescription();
  return HrException(failure.Code(), cause.empty() ? place : place + L"\n" + cause);
}

/// Completes a target row from its source row, after the fields shared by name are copied.
using RowConversion = std::function<void(const Row& source, Row& target)>;

/// Copies the rows, fields by name but those of `left_out` in the source.
void CopyClassRows(RZClassHelper& helper, Table& target, Table& source, std::span<const std::wstring> left_out = {},
                   const RowConversion& convert = nullptr) {
  const ClassCopy copy(helper, source, target);
  copy.TakeOverFieldSettings(ClassCopy::NullDefaults::kTakeOver);
  std::vector<ClassCopy::FieldPair> pairs;
  for (const ClassCopy::FieldPair pair : copy.Pairs()) {
    const std::wstring& name = (*source.GetFields())[pair.source].name;
    if (std::ranges::none_of(left_out, [&](const std::wstring& out) { return EqualsNoCase(out, name); }))
      pairs.push_back(pair);
  }

  InsertCursor rows(target);
  for (const Row& row : source.Search()) {
    try {
      for (const auto [from, to] : pairs) rows.buffer().Set(to, row.Value(from));
      if (convert) convert(row, rows.buffer());
    } catch (const HrException& failure) {
      throw WithPlace(Message::ErrorOnRow(row.Id32()), failure);
    }
    rows.Insert();
  }
  rows.Flush();
}

/// What turns a row of the list layout into one of the numbered layout: the steps after the copy by name.
class ListConversion {
 public:
  ListConversion(const Table& target, const Table& source) : target_(target), source_(source) {}

  /// The value as it is; a target field's default where the source has no value.
  void Copy(std::wstring_view to, std::wstring_view from) {
    const int target = target_.FindField(to), source = source_.FindField(from);
    if (target < 0 || source < 0) return;
    steps_.push_back([target, source](const Row& row, Row& out) { out.Set(target, row.Value(source)); });
  }

  /// The numbers of a list into the fields `prefix`1 to `prefix`9; the positions after the list get their defaults.
  void SplitQuantities(std::wstring_view prefix, std::wstring_view from) {
    const std::vector<int> targets = Positions(prefix, 9);
    const int source = source_.FindField(from);
    if (source < 0 || targets[0] < 0) return;
    steps_.push_back([this, targets, source, from = std::wstring(from)](const Row& row, Row& out) {
      const Variant& value = row.Value(source);
      std::vector<std::wstring> items =
          value.IsText() ? DelimitedList(value.ToString(), L" ") : std::vector<std::wstring>{};
      if (items.size() > targets.size()) items.resize(targets.size());
      for (size_t k = 0; k < targets.size(); ++k) {
        if (k >= items.size()) {
          if (targets[k] >= 0) SetDefault(out, targets[k]);
          continue;
        }
        std::wstring item = items[k];
        NormalizeNumberSeparators(item);
        const std::optional<double> number = ParseDouble(item);
        if (!number) throw HrException(E_FAIL, Message::QuantityListNotNumeric(items[k], from));
        if (targets[k] >= 0) out.Set(targets[k], *number);
      }
    });
  }

  /// The codes of the mask into ViolatedConstraint_1 to _4, the most important first.
  void DecodeViolations(std::wstring_view from) {
    const std::vector<int> targets = Positions(L"ViolatedConstraint_", 4);
    const int source = source_.FindField(from);
    if (source < 0 || targets[0] < 0) return;
    steps_.push_back([this, targets, source](const Row& row, Row& out) {
      const std::optional<int32_t> mask = IntegerOf(row.Value(source));
      const std::vector<int32_t> codes =
          mask ? DecodeViolatedConstraintMask(static_cast<uint32_t>(*mask)) : std::vector<int32_t>{};
      for (size_t k = 0; k < targets.size(); ++k) {
        if (targets[k] < 0) continue;
        if (k < codes.size()) {
          out.Set(targets[k], codes[k]);
        } else {
          SetDefault(out, targets[k]);
        }
      }
    });
  }

  /// A row of `pairs` for each name of the list, before the row that owns them.
  void PairSpecialties(Table& pairs, std::wstring_view owner_field, std::wstring_view owner_from) {
    const int owner = pairs.FindField(owner_field), specialty = pairs.FindField(L"SpecialtyName");
    const int name = source_.FindField(owner_from), list = source_.FindField(L"SpecialtyNames");
    if (owner < 0 || specialty < 0 || name < 0 || list < 0) return;
    steps_.push_back([&pairs, owner, specialty, name, list](const Row& row, Row&) {
      const Variant &owner_name = row.Value(name), &names = row.Value(list);
      if (!owner_name.IsText() || !names.IsText()) return;
      const Ref<Row> buffer = pairs.CreateRowBuffer();
      for (const std::wstring& item : DelimitedList(names.ToString(), L" ")) {
        buffer->Set(owner, owner_name);
        buffer->Set(specialty, item);
        pairs.Insert(*buffer);
      }
    });
  }

  void operator()(const Row& source, Row& target) const {
    for (const RowConversion& step : steps_) step(source, target);
  }

 private:
  std::vector<int> Positions(std::wstring_view prefix, int count) const {
    std::vector<int> indexes;
    for (int k = 1; k <= count; ++k) indexes.push_back(target_.FindField(std::wstring(prefix) + std::to_wstring(k)));
    return indexes;
  }
  void SetDefault(Row& out, int field) const { out.Set(field, (*target_.GetFields())[field].default_value); }

  const Table& target_;
  const Table& source_;
  std::vector<RowConversion> steps_;
};

/// The time windows by position: the list layout numbers its first window, the numbered layout does not.
void CopyTimeWindows(ListConversion& conversion, bool with_violation_times) {
  conversion.Copy(L"TimeWindowStart", L"TimeWindowStart1");
  conversion.Copy(L"TimeWindowStart2", L"TimeWindowStart2");
  conversion.Copy(L"TimeWindowEnd", L"TimeWindowEnd1");
  conversion.Copy(L"TimeWindowEnd2", L"TimeWindowEnd2");
  if (!with_violation_times) return;
  conversion.Copy(L"MaxViolationTime", L"MaxViolationTime1");
  conversion.Copy(L"MaxViolationTime2", L"MaxViolationTime2");
}

/// Copies one fleet class from the source's layout into the target's.
void TransferFleetClass(RZClassHelper& helper, std::wstring_view name, Table& to, Table& from, FleetLayout target,
                        FleetLayout source, Table* pairs) {
  if (target == source) {
    CopyClassRows(helper, to, from);
    return;
  }
  const std::vector<std::wstring> special = LayoutFields(name, source);
  // Nothing turns numbered fields back into lists, nor turns orders and routes without pair classes into numbered ones.
  const bool pairs_needed = name == kOrdersClass || name == kRoutesClass;
  if (source == FleetLayout::kNumbered || (pairs_needed && !pairs)) {
    CopyClassRows(helper, to, from, special);
    return;
  }
  ListConversion conversion(to, from);
  if (name == kDepotsClass) {
    CopyTimeWindows(conversion, false);
  } else if (name == kDepotVisitsClass) {
    conversion.SplitQuantities(L"LoadedQuantity_", L"TotalLoadedQuantities");
    conversion.SplitQuantities(L"UnloadedQuantity_", L"TotalUnloadedQuantities");
  } else if (name == kRoutesClass) {
    conversion.Copy(L"Name", L"Name");
    conversion.PairSpecialties(*pairs, L"RouteName", L"Name");
    conversion.SplitQuantities(L"Capacity_", L"Capacities");
  } else {
    conversion.Copy(L"Name", L"Name");
    conversion.SplitQuantities(L"DeliveryQuantity_", L"DeliveryQuantities");
    conversion.SplitQuantities(L"PickupQuantity_", L"PickupQuantities");
    CopyTimeWindows(conversion, true);
    conversion.DecodeViolations(L"ViolatedConstraints");
    conversion.PairSpecialties(*pairs, L"OrderName", L"Name");
  }
  CopyClassRows(helper, to, from, special, std::ref(conversion));
}

/// A target without seed points clusters its orders as the source's dynamic seed points did; static seed points are
/// refused unless the user's settings say to ignore them.
void ApplySeedPoints(IRZContext& target_context, Table& seed_points) {
  const int type = seed_points.FindField(L"SeedPointType");
  bool dynamic = false, fixed = false;
  if (type >= 0) {
    for (const Row& row : seed_points.Search()) {
      const std::optional<int32_t> value = IntegerOf(row.Value(type));
      fixed = fixed || value == 0;
      dynamic = dynamic || value == 1;
      if (fixed) break;
    }
  }
  if (fixed && GetRegInt(L"Software\\KOVU\\Travexor", L"IgnoreRouteSeedPoints", 0) == 0)
    throw HrException(E_FAIL, Message::StaticSeedPointsNotSupported());
  if (const auto solver = As<IRZVRPSolver>(Get(target_context, &IRZContext::get_Solver)))
    Check(solver->put_SpatiallyClusterOrders(dynamic && !fixed));
}

void TransferFleetClasses(RZClassHelper& helper, IRZContext& target_context, ContextTransferState& target,
                          ContextTransferState& source) {
  // Every class of either layout is claimed, whether it is copied or not.
  std::map<std::wstring_view, std::pair<Ref<Table>, Ref<Table>>> claimed;
  for (const std::wstring_view name :
       {kOrdersClass, kDepotsClass, kRoutesClass, kSpecialtiesClass, kOrderSpecialtiesClass, kRouteSpecialtiesClass,
        kDepotVisitsClass, kRouteSeedPointsClass}) {
    claimed[name] = {target.Claim(name), source.Claim(name)};
  }
  const auto in_layout = [](std::wstring_view name, FleetLayout layout) {
    if (name == kSpecialtiesClass) return layout == FleetLayout::kList;
    if (name == kOrderSpecialtiesClass || name == kRouteSpecialtiesClass) return layout == FleetLayout::kNumbered;
    return true;
  };
  const auto copied = [&](std::wstring_view name) {
    const auto& [to, from] = claimed[name];
    return to && from && in_layout(name, target.layout()) && in_layout(name, source.layout());
  };
  const auto pairs_of = [&](std::wstring_view name) -> Table* {
    if (target.layout() != FleetLayout::kNumbered) return nullptr;
    return claimed[name == kOrdersClass ? kOrderSpecialtiesClass : kRouteSpecialtiesClass].first.get();
  };
  const auto in_table = [](const Table& from, const auto& run) {
    try {
      run();
    } catch (const HrException& failure) {
      throw WithPlace(Message::ErrorInTable(from.Name()), failure);
    }
  };
  for (const std::wstring_view name : {kOrdersClass, kDepotsClass, kDepotVisitsClass, kRoutesClass}) {
    if (!copied(name)) continue;
    const auto& tables = claimed[name];
    in_table(*tables.second, [&] {
      TransferFleetClass(helper, name, *tables.first, *tables.second, target.layout(), source.layout(), pairs_of(name));
    });
  }
  for (const std::wstring_view name :
       {kRouteSpecialtiesClass, kOrderSpecialtiesClass, kSpecialtiesClass, kRouteSeedPointsClass}) {
    if (!copied(name)) continue;
    const auto& tables = claimed[name];
    in_table(*tables.second, [&] { CopyClassRows(helper, *tables.first, *tables.second); });
  }
  if (const auto& [to, from] = claimed[kRouteSeedPointsClass]; !to && from) ApplySeedPoints(target_context, *from);
}

}  // namespace

void TransferContextData(RZContext& target_context, IRZContext& source_context) {
  ContextTransferState target(target_context);
  ContextTransferState source(source_context);
  if (target.IsVehicleRouting() != source.IsVehicleRouting()) throw HrException(E_UNEXPECTED);

  // The target's own helper, so that the definitions it has handed out see the change.
  const auto helper = Require<RZClassHelper>(Get(target_context, &IRZContextImpl::get_ClassHelper));
  if (target.IsVehicleRouting()) TransferFleetClasses(*helper, target_context, target, source);
  for (const auto& [name, from] : source.Unclaimed()) {
    if (const Ref<Table> to = target.Claim(name)) CopyClassRows(*helper, *to, *from);
  }
}

}  // namespace kovu
