#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"

// The analysis layer of layer files.

namespace kovu {

struct IRZContext;

namespace carto {
class FeatureLayer;
class Layer;
class TableView;
}  // namespace carto

/// An analysis as a layer. Its items are its sublayers and then its tables, under one index; an index outside them
/// gives E_INVALIDARG. Class names match without regard to case.
struct IRZLayer : virtual IUnknown {
  static constexpr Iid<IRZLayer> kIid{"{667B776B-5905-4450-9C94-18B214ECE8FB}"};

  virtual HRESULT putref_Context(IRZContext* context) = 0;
  virtual HRESULT get_Context(Ref<IRZContext>* context) = 0;
  /// S_FALSE with null when there is none.
  virtual HRESULT get_SublayerForClass(std::wstring_view class_name, Ref<carto::FeatureLayer>* sublayer) = 0;
  /// S_FALSE unless it shows a class of the context that has no sublayer yet.
  virtual HRESULT AddSublayer(carto::Layer* sublayer) = 0;
  /// E_FAIL when it is not one of them.
  virtual HRESULT RemoveSublayer(carto::Layer* sublayer) = 0;
  /// Removes the tables and the extensions too.
  virtual HRESULT RemoveAllSublayers() = 0;
  virtual HRESULT get_GroupFlag(bool* flag) = 0;
  virtual HRESULT put_GroupFlag(bool flag) = 0;
  /// A deep copy that is not bound; null when there is no context.
  virtual HRESULT CopyContext(Ref<IRZContext>* copy) = 0;
  /// Points the items at the classes of another context, whose solver must be of the same class.
  virtual HRESULT ReplaceContext(IRZContext* context) = 0;
  /// S_FALSE with null when there is none.
  virtual HRESULT get_DataLayerForClass(std::wstring_view class_name, Ref<carto::TableView>* item) = 0;
  virtual HRESULT get_ItemCount(int32_t* count) = 0;
  virtual HRESULT get_SublayerCount(int32_t* count) = 0;
  virtual HRESULT get_TableCount(int32_t* count) = 0;
  /// -1 when there is none.
  virtual HRESULT get_ItemIndex(std::wstring_view class_name, int32_t* index) = 0;
  virtual HRESULT get_DataLayer(int32_t index, Ref<carto::TableView>* item) = 0;
  /// Whether its class is pure input that a solve can do without, and has no rows.
  virtual HRESULT get_IsEmptyOptionalInput(int32_t index, bool* is_empty) = 0;
  /// An item that is not shown is kept and saved, but neither listed, drawn nor identified.
  virtual HRESULT get_ItemShown(int32_t index, bool* shown) = 0;
  virtual HRESULT put_ItemShown(int32_t index, bool shown) = 0;
  /// `order[p]` is the present index of the item that moves to p. Sublayers and tables stay among themselves.
  virtual HRESULT ReorderItems(const std::vector<int32_t>& order) = 0;
};

struct IRZLayerImpl : virtual IUnknown {
  static constexpr Iid<IRZLayerImpl> kIid{"{9E34E4F5-CB81-47E7-B91D-1B78E3A9C2CD}"};

  /// Makes the name of each item the alias of its class.
  virtual HRESULT PushNamesToClasses() = 0;
};

/// What a layer tells its sinks. Their answers are ignored, and the first context of a layer is not announced.
struct IRZLayerEvents : virtual IUnknown {
  static constexpr Iid<IRZLayerEvents> kIid{"{6FFF4971-40E8-48F2-981E-FE0737CDE960}"};

  virtual HRESULT OnContextReplacing(IRZLayer* layer, IRZContext* previous) = 0;
  virtual HRESULT OnContextReplaced(IRZLayer* layer) = 0;
  virtual HRESULT OnBackgroundChanged(IRZLayer* layer) = 0;
};

}  // namespace kovu
