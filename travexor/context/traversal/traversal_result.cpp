// The life of a traversal result: its context, its sources and classes, and its stored form.

#include "travexor/context/traversal/traversal_result.h"

#include <algorithm>

#include "platform/framework/object_stream.h"
#include "platform/framework/settings.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/settings_keys.h"
#include "travexor/context/analysis_workspace.h"
#include "travexor/context/context.h"
#include "travexor/context/messages.h"
#include "travexor/context/traversal/traversal_schema.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {
namespace {

using SourceDescription = RZTraversalResultSource::Description;

// Save writes this number first and Load hands it to ReadVersion, so both must change together
// when the stored layout does.
constexpr int16_t kVersion = 0;

// Stores the source even when it is null and tells the two cases apart by S_OK and S_FALSE. Both
// are success codes, so a caller has to look at the pointer or compare with S_OK.
HRESULT GiveFound(Ref<IRZTraversalResultSource>* result, RZTraversalResultSource* source) {
  if (!result) return E_POINTER;
  *result = source;
  return source ? S_OK : S_FALSE;
}

Ref<Workspace> WorkspaceOf(IRZContext* context) {
  return Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_Workspace);
}

// The two flags are opposites: rows in a swap file have uncompressed shapes, and rows in memory
// have compressed ones.
void ChooseStorage(RZClass& table, bool use_swap_file) {
  table.GetStorage().use_swap_file = use_swap_file;
  table.GetStorage().use_shape_compression = !use_swap_file;
}

/// A writer's fields go unless the rows that it filled were kept.
void UpgradeLoadedClass(RZClass& table, bool has_rows) {
  // The setting overrides the choice that was stored with the class; when it is off, the stored
  // choice stands.
  if (AlwaysUseMemory()) ChooseStorage(table, false);
  if (!has_rows) DeleteOptionalFields(table);
  // Runs after the deletion, and the added field is a required one, so a later cleanup of optional
  // fields leaves it in place.
  if (table.FindField(kEIDField) < 0) table.AddField(MakeEIDField());
}

}  // namespace

bool AlwaysUseMemory() { return GetRegInt(kSettingsKey, L"AlwaysUseMemory", 1) != 0; }

RZTraversalResult::~RZTraversalResult() {
  // The cursors write into tables of this workspace, so they go before it is deleted.
  StopEditing();
  if (!workspace_) return;
  const PreserveErrorInfo preserved;
  // Guard turns an exception from the deletion into a result that is dropped here, because a
  // destructor must not throw.
  Guard([&] { workspace_->Delete(); });
}

// Looks up every position afresh, because adding or deleting fields can move them. The cursor goes
// first, since it was opened on the table that is being replaced. A null table or a field that it
// lacks gives -1.
void RZTraversalResult::Elements::Adopt(Ref<RZClass> element_class, ElementType type) {
  cursor.reset();
  table = std::move(element_class);
  const auto find = [&](std::wstring_view field) { return table ? table->FindField(field) : -1; };
  source_id = find(kSourceIDField);
  source_oid = find(kSourceOIDField);
  eid = find(kEIDField);
  from_position = find(kFromPositionField);
  to_position = find(kToPositionField);
  // A turn joins two edge rows, and an edge joins two junction rows. A junction class is searched
  // for the junction names too and has neither field of its own, so both positions stay -1.
  from_row = find(type == ElementType::kTurn ? kFromEdgeIDField : kFromJunctionIDField);
  to_row = find(type == ElementType::kTurn ? kToEdgeIDField : kToJunctionIDField);
}

Ref<IRZContext> RZTraversalResult::Context() const {
  return context_ ? Get(context_, &IRZContextHelper::get_Context) : nullptr;
}

void RZTraversalResult::SetContext(IRZContext* context) {
  // A context clears its own helper when it goes, so a result that outlives it is left with none.
  const auto own = As<RZContext>(context);
  context_ = own ? own->Helper() : Make<RZContextHelper>(context);
}

HRESULT RZTraversalResult::Initialize() {
  return SetError(E_NOTIMPL, Message::ResultInitializeRetired, IRZResult::kIid);
}

// Succeeds once: with a workspace in place, a second call gives E_FAIL. The workspace is made
// after the context is read from the helper, so a failure there leaves workspace_ null and Create
// can be called again.
HRESULT RZTraversalResult::Create(std::wstring_view name, IRZContextHelper* helper, bool use_swap_file) {
  if (name.empty() || !helper) return E_INVALIDARG;
  if (workspace_) return E_FAIL;
  return Guard([&] {
    use_swap_file_ = use_swap_file;
    SetContext(Get(helper, &IRZContextHelper::get_Context));
    workspace_ = Make<NetworkAnalysisWorkspace>(name);
    name_ = name;
  });
}

// Links the context without the work of Bind: rows, sources and properties stay as they are, and
// the result counts as valid.
HRESULT RZTraversalResult::AttachContext(IRZContext* context) {
  SetContext(context);
  return Keep(has_valid_result_, true);
}

// Moves the result to the helper's context. The rows go, the network sources are made anew from
// the new network, and the other sources are carried over behind them with new IDs.
HRESULT RZTraversalResult::Bind(IRZContextHelper* helper) {
  if (!helper) return E_INVALIDARG;
  return Guard([&] {
    const Ref<IRZContext> context = Get(helper, &IRZContextHelper::get_Context);
    SetContext(context);
    Check(Reset());

    // The list has to be empty before the network sources are added. They then take the IDs from 1
    // up, and AddSource does not meet their old namesakes.
    const std::vector<Ref<RZTraversalResultSource>> before = std::exchange(sources_, {});
    // A solve names the sources that are missing; binding goes on without them.
    Guard([&] { AddNetworkSources(); });
    const Ref<WorkspaceName> workspace = WorkspaceOf(context)->FullName();
    for (const auto& source : before) {
      if (source->Describe().is_network_source) continue;
      // AddSource accepts such a dataset only if it opens in the context's workspace, so the name
      // is pointed there first.
      if (source->Describe().dataset) source->Describe().dataset->SetWorkspaceName(workspace);
      // The returned code is not checked, so a source that AddSource refuses is left out and the
      // loop goes on with the next one.
      AddSource(source);
    }
  });
}

// Empties the result but keeps its classes and sources. The properties are replaced by a new set
// rather than cleared, so whoever holds the old set keeps its contents. has_valid_result_ is not
// touched here; put_HasValidResult sets it.
HRESULT RZTraversalResult::Reset() {
  return Guard([&] {
    // Closes the insert cursors before the rows under them are deleted.
    Check(StopEditing());
    properties_ = Make<PropertySet>();
    adjacency_.reset();
    shapes_populated_ = false;
    for (const Elements& elements : elements_) {
      if (elements.table) Check(elements.table->DeleteAllRows());
    }
  });
}

HRESULT RZTraversalResult::get_SpatialReference(Ref<SpatialReference>* spatial_reference) {
  const Ref<IRZContext> context = Context();
  return context ? context->get_SpatialReference(spatial_reference) : Give(spatial_reference, nullptr);
}

// Adds in the order of the network's schema. Starting from an empty list, a network with 3 sources
// gives them the IDs 1 to 3, and the implicit turns get 4. Without a context or a network it adds
// nothing; a source that AddSource refuses ends it with an exception.
void RZTraversalResult::AddNetworkSources() {
  const Ref<IRZContext> context = Context();
  const Ref<NetworkDataset> network = context ? Get(context, &IRZContext::get_NetworkDataset) : nullptr;
  if (!network) return;
  const auto add = [&](std::wstring name, ElementType type, Ref<DatasetName> dataset) {
    Check(AddSource(Make<RZTraversalResultSource>(SourceDescription{std::move(name), type, true, std::move(dataset)})));
  };
  for (const NetworkSource& source : network->schema().sources) {
    add(std::wstring(kNetworkSourcePrefix) + source.name, source.element_type(),
        network->SourceTable(source.id)->FullName());
  }
  // Implicit turns have no table behind them, hence the null dataset.
  add(std::wstring(kImplicitTurnsSource), ElementType::kTurn, nullptr);
}

// Puts a source at the end of the list and numbers it by its place there. Names must be present
// and unique without regard to case, because FindSource compares them so.
HRESULT RZTraversalResult::AddSource(IRZTraversalResultSource* source) {
  return Guard([&] {
    const auto added = Require<RZTraversalResultSource>(source);
    const SourceDescription& description = added->Describe();
    if (description.name.empty() || FindSource(description.name) || !Context()) return E_FAIL;
    // Network sources skip this test; another source that names a dataset must name a class in the
    // context's own workspace. The context was checked to be there just above, which
    // IsClassOfContext relies on.
    if (!description.is_network_source && description.dataset && !IsClassOfContext(*description.dataset)) return E_FAIL;
    sources_.push_back(added);
    // The size is taken after the push, so the first source gets 1 and FindSource finds it at
    // sources_[0].
    return added->put_SourceID(static_cast<int32_t>(sources_.size()));
  });
}

bool RZTraversalResult::IsClassOfContext(const DatasetName& name) const {
  const Ref<Dataset> dataset = name.Open();
  return Is<IRZClass>(dataset) && dataset->GetWorkspace()->Path() == WorkspaceOf(Context())->Path();
}

RZTraversalResultSource* RZTraversalResult::FindSource(std::wstring_view name) const {
  const auto found =
      std::ranges::find_if(sources_, [&](const auto& source) { return EqualsNoCase(source->Describe().name, name); });
  return found == sources_.end() ? nullptr : found->get();
}

RZTraversalResultSource* RZTraversalResult::FindSource(int32_t id) const {
  // With 3 sources, ID 3 gives sources_[2], while 0, 4 and negative IDs give null.
  return id >= 1 && id <= std::ssize(sources_) ? sources_[id - 1].get() : nullptr;
}

// Takes the place from 0, not the ID: index 2 is the source with ID 3. An index out of range is an
// error, while the lookups by name and ID answer S_FALSE when they find nothing.
HRESULT RZTraversalResult::get_Source(int32_t index, Ref<IRZTraversalResultSource>* source) {
  return index >= 0 && index < std::ssize(sources_) ? GiveFound(source, sources_[index]) : E_INVALIDARG;
}

HRESULT RZTraversalResult::get_SourceByName(std::wstring_view name, Ref<IRZTraversalResultSource>* source) {
  return name.empty() ? E_INVALIDARG : GiveFound(source, FindSource(name));
}

HRESULT RZTraversalResult::get_SourceByID(int32_t source_id, Ref<IRZTraversalResultSource>* source) {
  return source_id < 0 ? E_INVALIDARG : GiveFound(source, FindSource(source_id));
}

// Makes the three classes in the workspace from Create, so Create has to come first. The junction
// class stands for all three in the test for existing ones, as it is made first.
HRESULT RZTraversalResult::CreateElementClasses(Fields* junction_extra, Fields* edge_extra, Fields* turn_extra,
                                                bool edges_have_m) {
  const Ref<IRZContext> context = Context();
  if (!context || !workspace_ || Of(ElementType::kJunction).table) return E_FAIL;
  return Guard([&] {
    TraversalFields fields;
    // Not used afterwards; BuildFields refuses a null pointer for it.
    bool has_z = false;
    Check(Make<RZTraversalResultSchemaHelper>()->BuildFields(
        context, edges_have_m, {junction_extra, edge_extra, turn_extra}, &fields, &has_z));
    const auto create = [&](ElementType type, std::wstring name, const Fields& own) {
      const auto table = Require<RZClass>(workspace_->CreateTable(
          {.name = std::move(name), .fields = own.List(), .row_class = CLSID_RZTraversalResultElement}));
      // Save looks at this flag. While it is off for a class, the stored result is marked as
      // neither valid nor having shapes.
      table->GetStorage().save_rows_on_persist = false;
      ChooseStorage(*table, use_swap_file_);
      Of(type).Adopt(table, type);
    };
    create(ElementType::kJunction, L"Junctions", *fields.junctions);
    create(ElementType::kEdge, L"Edges", *fields.edges);
    create(ElementType::kTurn, L"Turns", *fields.turns);
  });
}

bool RZTraversalResult::HasClasses() const {
  return std::ranges::all_of(elements_, [](const Elements& elements) { return elements.table != nullptr; });
}

Table* RZTraversalResult::ElementClass(ElementType type) const {
  // A type of value 1 takes slot 0. A value of 0 wraps to the largest size_t and so fails the
  // bound check, which gives null instead of a read outside the array.
  const size_t index = static_cast<size_t>(type) - 1;
  return index < elements_.size() ? elements_[index].table.get() : nullptr;
}

HRESULT RZTraversalResult::get_ElementClass(ElementType type, Ref<Table>* element_class) {
  if (!element_class) return E_POINTER;
  *element_class = ElementClass(type);
  return *element_class ? S_OK : S_FALSE;
}

// The order of the writes is the stored format, and Load reads in the same order.
void RZTraversalResult::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {kNotSaved}) == kNotSaved) return;
  stream.Write(properties_, uint8_t{use_swap_file_}, workspace_);
  for (const Elements& elements : elements_) stream.Write(elements.table);
  stream.WriteCount(sources_.size());
  for (const auto& source : sources_) stream.Write(source->Describe().type, source);

  // A class that was never made does not count against keeping rows. The two flags describe rows,
  // so they are stored as set only if every existing class saves its rows.
  const bool keeps_rows = std::ranges::all_of(elements_, [](const Elements& elements) {
    return !elements.table || elements.table->GetStorage().save_rows_on_persist;
  });
  stream.Write(uint8_t{keeps_rows && shapes_populated_}, uint8_t{keeps_rows && has_valid_result_});
}

void RZTraversalResult::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  const auto read_flag = [&] { return stream.Read<uint8_t>() != 0; };
  const auto properties = stream.Read<Ref<PropertySet>>();
  // Keeps properties_ from being null when none were stored.
  properties_ = properties ? properties : Make<PropertySet>();
  use_swap_file_ = read_flag();
  stream.Read(workspace_);
  adjacency_.reset();
  // The classes are held here until the end, because their upgrade depends on the valid flag,
  // which comes last in the stream.
  std::vector<Ref<RZClass>> tables;
  for (size_t type = 0; type < std::size(kElementTypes); ++type) tables.push_back(stream.Read<Ref<RZClass>>());

  sources_.clear();
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    stream.Read<ElementType>();  // The source holds it too.
    sources_.push_back(Require<RZTraversalResultSource>(stream.ReadObject()));
  }
  shapes_populated_ = read_flag();
  has_valid_result_ = read_flag();
  for (size_t index = 0; index < tables.size(); ++index) {
    if (tables[index]) UpgradeLoadedClass(*tables[index], has_valid_result_);
    // Adopted only after the upgrade, which can delete and add fields and so shift the positions
    // that Adopt records. Save wrote the classes by slot, so kElementTypes has to list the types
    // in slot order.
    Of(kElementTypes[index]).Adopt(tables[index], kElementTypes[index]);
  }
}

}  // namespace kovu
