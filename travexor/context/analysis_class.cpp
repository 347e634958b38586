/*
 * Ties an analysis table to its definition and tells listeners about its rows. Row hooks end in
 * FireRowEvent, which honours the suppress flag and raises a listener's failure to the caller. The
 * setter, Load and the destructor change the definition through SetDefinition, so the link back to
 * the class stays in step. Save and Load must keep one order: table, version, definition.
 */
#include "travexor/context/analysis_class.h"

#include "platform/framework/object_stream.h"
#include "platform/store/names.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;
constexpr DocumentVersion kFirstDocumentWithRanges = 4;

}  // namespace

RZClass::RZClass() {
  AddConnectionPoint<IObjectClassEvents>();
  AddConnectionPoint<IClassSchemaEvents>();
}

// A caller of get_ClassDefinition can hold the definition longer than the class lives, so it is
// detached first.
RZClass::~RZClass() { SetDefinition(nullptr); }

HRESULT RZClass::putref_ClassDefinition(IRZClassDefinition* definition) {
  return Guard([&] { SetDefinition(Require<RZClassDefinition>(definition)); });
}

// The by-value reference keeps a definition alive that is set a second time: it is detached, then
// gets its owner again.
void RZClass::SetDefinition(Ref<RZClassDefinition> definition) {
  if (definition_) definition_->Detach(*this);
  definition_ = std::move(definition);
  // A definition that belongs to another class already goes on reading its fields from that one.
  if (definition_) definition_->put_OwnerClass(this);
}

Ref<DatasetName> RZClass::FullName() const {
  const Ref<Workspace> workspace = GetWorkspace();
  return Make<DatasetName>(workspace ? workspace->FullName() : nullptr, Entry(), L"Network Analysis Class");
}

void RZClass::FireRowEvent(HRESULT (IObjectClassEvents::*event)(Row*), Row& row) {
  if (suppress_events_) return;
  HRESULT answer = S_OK;
  // After the first failing answer the remaining sinks are skipped, and Check raises that answer.
  ForEachSink<IObjectClassEvents>([&](IObjectClassEvents& sink) {
    if (Succeeded(answer)) answer = (sink.*event)(&row);
  });
  Check(answer);
}

void RZClass::OnRowAppended(int64_t id) {
  // The row is read back only for those who hear of it.
  if (!suppress_events_ && HasSinks<IObjectClassEvents>()) FireRowEvent(&IObjectClassEvents::OnCreate, *GetRow(id));
}

void RZClass::Save(ObjectStream& stream) const {
  // The version is worked out before SaveTable, so that a stream that cannot hold the class gets
  // no part of it.
  const int16_t version = GetSaveVersion(stream.Version(), kVersion, {-1, 0, 1});
  if (version == kNotSaved) return;
  SaveTable(stream);
  stream.Write(version, definition_);
}

void RZClass::Load(ObjectStream& stream) {
  LoadTable(stream);
  stream.ReadVersion(kVersion);
  SetDefinition(stream.Read<Ref<RZClassDefinition>>());
}

bool RZClass::IsSupportedAtVersion(DocumentVersion version) const {
  // Without a definition the row class is the null Guid, which is no ranges class, so version 1 is
  // enough.
  const Guid rows = definition_ ? definition_->RowClass() : Guid();
  const bool has_ranges = rows == CLSID_RZLocationRangesObject || rows == CLSID_RZLocationRangesFeature;
  return version >= (has_ranges ? kFirstDocumentWithRanges : 1);
}

}  // namespace kovu
