// Saving and loading a context, and the copy that stands in for it in an older document.

#include "platform/framework/object_stream.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/names.h"
#include "platform/store/workspace.h"
#include "travexor/context/analysis_class.h"
#include "travexor/context/class_copy.h"
#include "travexor/context/context.h"
#include "travexor/context/errors.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/solver_schema.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;
constexpr int16_t kVersionWithClassLocators = 1;

/// Rows keep their IDs. A value that the older domain does not know gives way to the field's default.
void CopyDownlevelClassRows(RZClassHelper& helper, Table& target, Table& source) {
  const ClassCopy copy(helper, source, target);
  copy.TakeOverFieldSettings(ClassCopy::NullDefaults::kIgnore);

  InsertCursor rows(target);
  Row& buffer = rows.buffer();
  for (const Row& row : source.Search()) {
    // A value outside the domain is skipped below, so without this reset the field would carry
    // over what the previous row had put there.
    buffer.Reset();
    buffer.SetId(row.Id());
    for (const auto [from, to] : copy.Pairs()) {
      // Fields without a domain take any value. With a domain of 0 and 1, for example, a stored 2
      // is not copied.
      const IDomain* domain = buffer.GetFields()[to].domain;
      if (!domain || domain->MemberOf(row.Value(from))) buffer.Set(to, row.Value(from));
    }
    rows.InsertKeepingId(buffer);
  }
  rows.Flush();
}

/// A class that does not take its rows from streams keeps them when its context is loaded anew.
void MoveKeptRows(INamedSet* old_classes, INamedSet* loaded_classes) {
  for (const auto& [name, old_class] : MembersOf<InMemoryClassBase>(old_classes)) {
    const auto loaded = FindMember<InMemoryClassBase>(loaded_classes, name);
    // Classes that read their rows from the stream already have the right ones, and a class
    // missing from the loaded set has nowhere to put them.
    if (!loaded || old_class->GetStorage().load_rows_on_persist) continue;
    // Rows that came with the loaded class go first, or they would stand beside the kept ones.
    loaded->DeleteAllRows();
    for (Row& row : old_class->Search()) loaded->TransfertRow(row);
  }
}

}  // namespace

// The solver decides if it can answer for itself; otherwise only the current schema version and
// later ones are supported.
bool RZContext::IsSupportedAtVersion(DocumentVersion version) const {
  if (version < 1) return false;
  const auto solver = As<IDocumentVersionSupport>(solver_);
  return solver ? solver->IsSupportedAtVersion(version) : version >= kCurrentSchemaVersion;
}

void RZContext::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kVersion, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {-1, 0});
  if (version == kNotSaved) return;

  Ref<Workspace> workspace = workspace_;
  Ref<INamedSet> classes = classes_;
  Ref<IRZResult> result = result_;
  // Declared out here so that it lives until the writes are done: a context that owns its
  // workspace deletes it on destruction, and that workspace is still to be written.
  Ref<IRZContext> copy;
  if (const auto solver = As<IRZSolverImpl>(solver_); solver && stream.Version() < kCurrentSchemaVersion) {
    copy = MakeDownlevelContext(stream.Version(), *solver);
    workspace = Get(Require<IRZContextImpl>(copy), &IRZContextImpl::get_Workspace);
    classes = Get(copy, &IRZContext::get_Classes);
    // An older document gets no result. The empty reference is still written, which keeps the
    // objects after it in the places where Load expects them.
    result.reset();
  }
  // Load reads in exactly this order, so the two must change together. Of the network only the
  // name is stored, which is why a loaded context has neither network nor element.
  stream.Write(name_, workspace, binding_.name, solver_, result, properties_, locator_, classes, agents_);
  if (version >= kVersionWithClassLocators) stream.Write(class_locators_);
}

// Everything is read into locals before a member is assigned, so a stream that breaks off halfway
// leaves the context as it was.
void RZContext::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  const auto name = stream.Read<std::wstring>();
  const auto workspace = As<Workspace>(stream.ReadObject());
  if (!workspace) throw HrException(E_FAIL, L"The stored analysis has no workspace.");
  const auto network_name = As<DatasetName>(stream.ReadObject());
  const auto solver = As<IRZSolver>(stream.ReadObject());
  const auto result = As<IRZResult>(stream.ReadObject());
  const auto properties = As<PropertySet>(stream.ReadObject());
  const auto locator = As<IRZLocator>(stream.ReadObject());
  const auto classes = As<NamedSet>(stream.ReadObject());
  const auto agents = As<NamedSet>(stream.ReadObject());
  const auto class_locators =
      version >= kVersionWithClassLocators ? As<IRZClassLocators>(stream.ReadObject()) : class_locators_;
  // Has to happen while the old classes still have their rows, that is, before the old workspace
  // is deleted below.
  MoveKeptRows(classes_, classes);

  if (result_) Check(result_->Reset());
  if (owns_workspace_ && workspace_) workspace_->Delete();
  name_ = name;
  workspace_ = workspace;
  owns_workspace_ = true;
  // The feature dataset and the recorded name pairs belong to the workspace just replaced. With
  // the pairs gone, GetDatasetName returns class names unchanged.
  feature_dataset_.reset();
  class_names_.clear();
  binding_ = {nullptr, network_name, nullptr};
  solver_ = solver;
  result_ = result;
  properties_ = properties;
  locator_ = locator;
  classes_ = classes;
  agents_ = agents;
  class_locators_ = class_locators;
}

// Asks the solver for an empty counterpart in the older layout and fills it from the present
// classes. It needs a bound network and throws without one.
Ref<IRZContext> RZContext::MakeDownlevelContext(DocumentVersion version, IRZSolverImpl& solver) const {
  if (!binding_.network) throw HrException(context_error::kNotBound, Message::ContextNotBound);
  const Ref<IRZContext> copy =
      Get(solver, &IRZSolverImpl::CreateContextForVersion, binding_.element, name_, version, false);
  const Ref<INamedSet> older_classes = Get(copy, &IRZContext::get_Classes);
  if (!older_classes) throw HrException(E_INVALIDARG);

  for (const auto& [name, table] : MembersOf<Table>(classes_)) {
    const auto member = FindMember<IUnknown>(older_classes, name);
    // A class that the older layout does not have is dropped from the copy.
    if (!member) continue;
    const auto older = As<RZClass>(member);
    if (!older) throw HrException(E_UNEXPECTED);
    // The storage settings are carried over before the rows, since they say, among other things,
    // whether the class reads its rows from the stream.
    if (const auto in_memory = As<RZClass>(table)) older->GetStorage() = in_memory->GetStorage();
    CopyDownlevelClassRows(*class_helper_, *older, *table);
  }
  return copy;
}

}  // namespace kovu
