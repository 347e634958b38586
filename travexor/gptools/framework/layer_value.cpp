/*
 * Holds the parts of an analysis layer's value and copies, compares and empties them. Members and
 * class definitions are matched by position alone, so the two sequences must change in step;
 * Members joins them, and the lookup by sublayer name goes through it. Clone relies on Assign,
 * which clones the parts held here and carries the base's state over by stream. IsEqual compares
 * those same parts, but judges member values only by what they describe.
 */
#include "travexor/gptools/framework/layer_value.h"

#include "platform/framework/object_stream.h"
#include "platform/store/table.h"
#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/gptools/helpers/object_copies.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu {
namespace {

/// Their streams would also tell which fields share a domain, which XML does not keep.
bool DescribeTheSame(const gp::DataValue* a, const gp::DataValue* b) {
  return a->Name() == b->Name() && a->DisplayName() == b->DisplayName() && a->CatalogPath() == b->CatalogPath() &&
         !ObjectsDiffer(a->GetFields(), b->GetFields());
}

}  // namespace

// The array exists from the start because Describe and the null case of
// put_AttributeParameterValues use it without a null test.
GPRZLayer::GPRZLayer()
    : parameter_values_(Create<IRZAttributeParameterValueArray>(CLSID_RZAttributeParameterValueArray)) {}

std::vector<GPRZLayer::Member> GPRZLayer::Members() const {
  std::vector<Member> members;
  for (const auto* values : {&Children(), &table_views_}) {
    for (const Ref<gp::DataValue>& value : *values) {
      // `members.size()` is the position of the member about to be added, counted across both
      // lists. With two child layers, one table view and two definitions, the view is at position
      // 2 and gets null.
      members.push_back({value, members.size() < classes_.size() ? classes_[members.size()] : nullptr});
    }
  }
  return members;
}

std::wstring GPRZLayer::GetClassNameForSublayer(std::wstring_view name) const {
  for (const auto& [value, definition] : Members()) {
    if (value->Name() != name && value->DisplayName() != name) continue;
    // The first match decides, even without a definition: the answer is then empty and later
    // members are not tried.
    return definition ? Get(definition, &IRZClassDefinition::get_Name) : L"";
  }
  return {};
}

HRESULT GPRZLayer::putref_NetworkDataset(NetworkDescription* network) {
  SetModified();
  return Keep(network_, network);
}

HRESULT GPRZLayer::get_ClassDefinition(int32_t index, Ref<IRZClassDefinition>* definition) {
  if (classes_.empty()) return Give(definition, nullptr);
  // A negative index becomes a huge unsigned one, so it fails the same test as an index past the
  // end.
  return static_cast<size_t>(index) < classes_.size() ? Give(definition, classes_[index]) : E_INVALIDARG;
}

HRESULT GPRZLayer::AddClassDefinition(IRZClassDefinition* definition, Table* table) {
  if (!definition) return E_INVALIDARG;
  return Guard([&] {
    const Ref<IRZClassDefinition> copy = CloneOf(definition);
    // The fields are replaced in the copy, so the caller's definition keeps its own. A failure
    // here comes before the push and leaves `classes_` as it was.
    if (table) Check(Require<IRZClassDefinitionImpl>(copy)->ReplaceFields(table->GetFields()));
    classes_.push_back(copy);
    SetModified();
  });
}

HRESULT GPRZLayer::put_AttributeParameterValues(IRZAttributeParameterValueArray* values) {
  // Null empties the array instead of dropping it, which keeps the member non-null.
  return values ? KeepCopy(parameter_values_, values) : parameter_values_->RemoveAll();
}

HRESULT GPRZLayer::putref_TableViews(const std::vector<Ref<gp::DataValue>>& views) {
  SetModified();
  return Keep(table_views_, views);
}

void GPRZLayer::Remove(size_t index) {
  CompositeLayerValue::Remove(index);
  // Later definitions must move down with their members. When member 1 of three goes, the
  // definition at 2 has to land at 1, or Members would pair it wrongly.
  if (index < classes_.size()) classes_.erase(classes_.begin() + static_cast<ptrdiff_t>(index));
  SetModified();
}

void GPRZLayer::Clear() {
  CompositeLayerValue::Clear();
  classes_.clear();
  table_views_.clear();
  SetModified();
}

Ref<IClone> GPRZLayer::Clone() const {
  const Ref<GPRZLayer> copy = Make<GPRZLayer>();
  copy->Assign(this);
  return copy;
}

void GPRZLayer::Assign(const IClone* source) {
  const Ref<GPRZLayer> other = As<GPRZLayer>(source);
  // A null source gives E_POINTER, an object of another type E_INVALIDARG; both throw before
  // anything is changed.
  if (!other) throw HrException(source ? E_INVALIDARG : E_POINTER);
  network_ = CloneOf(other->network_);
  classes_ = CloneArray(other->classes_);
  generic_properties_ = CloneOf(other->generic_properties_);
  solver_properties_ = CloneOf(other->solver_properties_);
  parameter_values_ = CloneOf(other->parameter_values_);
  table_views_ = CloneArray(other->table_views_);
  definition_ = CloneOf(other->definition_);
  ObjectStream base;
  other->SaveBase(base);
  LoadBase(base);
}

bool GPRZLayer::IsEqual(const IClone* other) const {
  const Ref<GPRZLayer> layer = As<GPRZLayer>(other);
  if (!layer) return false;
  const auto same = [&](auto member) { return !ObjectsDiffer(this->*member, layer.get()->*member); };
  return same(&GPRZLayer::generic_properties_) && same(&GPRZLayer::solver_properties_) && same(&GPRZLayer::network_) &&
         !ArraysDiffer(classes_, layer->classes_) && same(&GPRZLayer::parameter_values_) &&
         same(&GPRZLayer::definition_) && DescribeTheSame(this, layer) &&
         std::ranges::equal(Children(), layer->Children(), DescribeTheSame) &&
         std::ranges::equal(table_views_, layer->table_views_, DescribeTheSame);
}

GPRZLayerType::GPRZLayerType() : CompositeLayerType(L"GPRZLayer", Message::LayerTypeTitle) {}

}  // namespace kovu
