#pragma once

// What the platform asks of the layers that layer files hold, and what it tells about them.

#include <string>
#include <string_view>

#include "platform/store/names.h"

namespace kovu::carto {

/// A layer whose data source can be read, replaced and repaired.
struct IDataLayer : virtual IUnknown {
  static constexpr Iid<IDataLayer> kIid{"{6CA416B1-E160-11D2-9F4E-00C04F6BC78E}"};

  /// May be null.
  virtual Ref<DatasetName> DataSourceName() const = 0;
  virtual void SetDataSourceName(const DatasetName& name) = 0;
  virtual bool SupportsDataSource(const DatasetName& name) const = 0;
  /// Looks for the layer's dataset in the workspace of `name`, and answers whether all is connected now.
  virtual bool ConnectTo(const DatasetName& name) = 0;
  virtual void Disconnect() = 0;
  virtual bool IsInWorkspace(const Workspace& workspace) const = 0;
  /// The document, or its folder, to which saved paths are relative; empty for full paths.
  virtual const std::wstring& RelativeBase() const = 0;
  virtual void SetRelativeBase(std::wstring_view base) = 0;
};

/// An extension of a layer that has data of its own, which follows the layer's.
struct IDataLayerExtension : virtual IUnknown {
  static constexpr Iid<IDataLayerExtension> kIid{"{E89F2D52-64D3-11D4-80F0-00C04FA0ADF8}"};

  virtual void SetRelativeBase(std::wstring_view base) = 0;
  virtual bool ConnectTo(const DatasetName& name) = 0;
};

struct ILayerEvents : virtual IUnknown {
  static constexpr Iid<ILayerEvents> kIid{"{BDA426B2-A692-11D2-A300-080009B6F22B}"};

  /// Sent just before the change.
  virtual void VisibilityChanged(bool visible) = 0;
};

}  // namespace kovu::carto
