#pragma once

#include <string_view>

#include "platform/com/ref.h"

// What in-memory analysis classes and their workspaces tell their sinks, each after the change.

namespace kovu {

class Dataset;
class Row;

/// A sink that fails keeps the event from the later ones, and the write reports that failure.
struct IObjectClassEvents : virtual IUnknown {
  static constexpr Iid<IObjectClassEvents> kIid{"{E53AFB0E-E6D4-11D2-9F29-00C04F6BC979}"};

  virtual HRESULT OnCreate(Row* row) = 0;
  virtual HRESULT OnChange(Row* row) = 0;
  virtual HRESULT OnDelete(Row* row) = 0;
};

struct IClassSchemaEvents : virtual IUnknown {
  static constexpr Iid<IClassSchemaEvents> kIid{"{F1E8911B-6BC5-11D3-A021-00C04F6BDF0E}"};

  virtual HRESULT OnAddField(std::wstring_view field) = 0;
  virtual HRESULT OnDeleteField(std::wstring_view field) = 0;
};

struct IWorkspaceEvents : virtual IUnknown {
  static constexpr Iid<IWorkspaceEvents> kIid{"{DA10C1C4-09A3-11D4-9FAA-00C04F6BDF0C}"};

  virtual HRESULT OnCreateDataset(Dataset* dataset) = 0;
  virtual HRESULT OnDeleteDataset(std::wstring_view name) = 0;
};

struct IWorkspaceEditEvents : virtual IUnknown {
  static constexpr Iid<IWorkspaceEditEvents> kIid{"{0B437962-89F9-11D4-8B5F-000000000000}"};

  virtual HRESULT OnStartEditing(bool with_undo_redo) = 0;
  virtual HRESULT OnStopEditing(bool saved) = 0;
  virtual HRESULT OnStartEditOperation() = 0;
  virtual HRESULT OnAbortEditOperation() = 0;
  virtual HRESULT OnStopEditOperation() = 0;
  virtual HRESULT OnUndoEditOperation() = 0;
  virtual HRESULT OnRedoEditOperation() = 0;
};

}  // namespace kovu
