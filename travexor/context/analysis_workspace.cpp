/*
 * Adds events, naming and persistence to the in-memory workspace. Each edit method lets the base
 * do its work first and then fires the matching event, so sinks see the workspace after the
 * change, and an exception from the base means that no event is sent. Tables come from NewTable,
 * which makes them analysis classes. Save and Load put a version number ahead of the workspace's
 * content.
 */
#include "travexor/context/analysis_workspace.h"

#include "platform/framework/object_stream.h"
#include "travexor/context/analysis_class.h"
#include "travexor/context/messages.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

NetworkAnalysisWorkspace::NetworkAnalysisWorkspace(std::wstring_view name) {
  SetName(std::wstring(name));
  // Both connection points are added on construction, so sinks can connect before the first
  // dataset or edit session.
  AddConnectionPoint<IWorkspaceEvents>();
  AddConnectionPoint<IWorkspaceEditEvents>();
}

std::wstring NetworkAnalysisWorkspace::Category() const { return std::wstring(Message::AnalysisWorkspace); }

// The base asks for its tables here; another type would lack the definition and the row events of
// RZClass.
Ref<InMemoryClassBase> NetworkAnalysisWorkspace::NewTable() { return Make<RZClass>(); }

void NetworkAnalysisWorkspace::OnDatasetCreated(Dataset& dataset) {
  Fire(&IWorkspaceEvents::OnCreateDataset, &dataset);
}

// Sinks get the name alone, whereas creation passes the dataset itself.
void NetworkAnalysisWorkspace::OnDatasetDeleted(const std::wstring& name) {
  Fire(&IWorkspaceEvents::OnDeleteDataset, name);
}

void NetworkAnalysisWorkspace::StartEditing(bool with_undo_redo) {
  InMemoryWorkspaceBase::StartEditing(with_undo_redo);
  Fire(&IWorkspaceEditEvents::OnStartEditing, with_undo_redo);
}

void NetworkAnalysisWorkspace::StopEditing(bool save) {
  InMemoryWorkspaceBase::StopEditing(save);
  Fire(&IWorkspaceEditEvents::OnStopEditing, save);
}

void NetworkAnalysisWorkspace::StartEditOperation() {
  InMemoryWorkspaceBase::StartEditOperation();
  Fire(&IWorkspaceEditEvents::OnStartEditOperation);
}

void NetworkAnalysisWorkspace::StopEditOperation() {
  InMemoryWorkspaceBase::StopEditOperation();
  Fire(&IWorkspaceEditEvents::OnStopEditOperation);
}

void NetworkAnalysisWorkspace::AbortEditOperation() {
  InMemoryWorkspaceBase::AbortEditOperation();
  Fire(&IWorkspaceEditEvents::OnAbortEditOperation);
}

void NetworkAnalysisWorkspace::UndoEditOperation() {
  InMemoryWorkspaceBase::UndoEditOperation();
  Fire(&IWorkspaceEditEvents::OnUndoEditOperation);
}

void NetworkAnalysisWorkspace::RedoEditOperation() {
  InMemoryWorkspaceBase::RedoEditOperation();
  Fire(&IWorkspaceEditEvents::OnRedoEditOperation);
}

void NetworkAnalysisWorkspace::Save(ObjectStream& stream) const {
  // If the version is not saved, the content is left out too, since Load expects a version before
  // it.
  if (stream.WriteVersion(kVersion, {-1, 0, 1}) != kNotSaved) SaveWorkspace(stream);
}

void NetworkAnalysisWorkspace::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadWorkspace(stream);
}

std::wstring NetworkAnalysisWorkspaceFactory::get_WorkspaceDescription(bool plural) const {
  return std::wstring(plural ? Message::AnalysisWorkspaces : Message::AnalysisWorkspace);
}

}  // namespace kovu
