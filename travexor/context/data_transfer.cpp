#include "travexor/context/data_transfer.h"

#include <algorithm>

#include "platform/store/insert_cursor.h"
#include "travexor/context/class_copy.h"
#include "travexor/context/context.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

/// The classes of a vehicle routing problem that are copied before the others, in this order.
constexpr std::wstring_view kFleetClasses[] = {kOrdersClass, kDepotsClass,           kDepotVisitsClass,
                                               kRoutesClass, kRouteSpecialtiesClass, kOrderSpecialtiesClass};

/// The classes of one context, each of which is handed out once.
class ContextTransferState {
 public:
  explicit ContextTransferState(IRZContext& context) {
    const Ref<INamedSet> classes = Get(context, &IRZContext::get_Classes);
    if (!classes) throw HrException(E_INVALIDARG);
    unclaimed_ = MembersOf<Table>(classes);
    const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
    is_vehicle_routing_ = solver && EqualsNoCase(Get(solver, &IRZSolver::get_Name), L"Vehicle Routing Problem Solver");
  }

  bool IsVehicleRouting() const { return is_vehicle_routing_; }
  const std::vector<NamedMember<Table>>& Unclaimed() const { return unclaimed_; }

  /// Null when there is no class of exactly this name.
  Ref<Table> Claim(std::wstring_view name) {
    const auto member = std::ranges::find(unclaimed_, name, &NamedMember<Table>::name);
    if (member == unclaimed_.end()) return nullptr;
    Ref<Table> table = member->object;
    unclaimed_.erase(member);
    return table;
  }

  /// Whether it has the classes of a vehicle routing problem that keeps its quantities and specialties as lists.
  bool HasListLayout() const {
    return std::ranges::any_of(unclaimed_, [](const auto& member) {
      return member.name == L"Specialties" || member.name == L"RouteSeedPoints";
    });
  }

 private:
  std::vector<NamedMember<Table>> unclaimed_;
  bool is_vehicle_routing_ = false;
};

/// The same failure, with a line that says where it happened above its description.
HrException WithPlace(const std::wstring& place, const HrException& failure) {
  const std::wstring& cause = failure.GetErrorDescription();
  return HrException(failure.Code(), cause.empty() ? place : place + L"\n" + cause);
}

void CopyClassRows(RZClassHelper& helper, Table& target, Table& source) {
  const ClassCopy copy(helper, source, target);
  copy.TakeOverFieldSettings(ClassCopy::NullDefaults::kTakeOver);

  InsertCursor rows(target);
  for (const Row& row : source.Search()) {
    try {
      for (const auto [from, to] : copy.Pairs()) rows.buffer().Set(to, row.Value(from));
    } catch (const HrException& failure) {
      throw WithPlace(Message::ErrorOnRow(row.Id32()), failure);
    }
    rows.Insert();
  }
  rows.Flush();
}

void TransferFleetClasses(RZClassHelper& helper, ContextTransferState& target, ContextTransferState& source) {
  if (target.HasListLayout() || source.HasListLayout())
    NotAvailable(L"conversion of the older vehicle routing classes");
  for (const std::wstring_view name : kFleetClasses) {
    const Ref<Table> to = target.Claim(name);
    const Ref<Table> from = source.Claim(name);
    try {
      if (to && from) CopyClassRows(helper, *to, *from);
    } catch (const HrException& failure) {
      throw WithPlace(Message::ErrorInTable(from->Name()), failure);
    }
  }
}

}  // namespace

void TransferContextData(RZContext& target_context, IRZContext& source_context) {
  ContextTransferState target(target_context);
  ContextTransferState source(source_context);
  if (target.IsVehicleRouting() != source.IsVehicleRouting()) throw HrException(E_UNEXPECTED);

  // The target's own helper, so that the definitions it has handed out see the change.
  const auto helper = Require<RZClassHelper>(Get(target_context, &IRZContextImpl::get_ClassHelper));
  if (target.IsVehicleRouting()) TransferFleetClasses(*helper, target, source);
  for (const auto& [name, from] : source.Unclaimed()) {
    if (const Ref<Table> to = target.Claim(name)) CopyClassRows(*helper, *to, *from);
  }
}

}  // namespace kovu
