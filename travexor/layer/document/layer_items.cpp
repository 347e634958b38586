// The bookkeeping of the layer's sublayers and tables.

#include <algorithm>
#include <numeric>

#include "travexor/context/class_helper.h"
#include "travexor/layer/document/layer.h"

namespace kovu {
namespace {

/// Null when its data is no analysis class.
Ref<RZClassDefinition> ClassDefinitionOfItem(carto::TableView& view) {
  // An invalid view gives null before its table is asked for.
  return view.IsValid() && Is<IRZClass>(&view.GetTable()) ? ClassDefinitionOf(view.GetTable()) : nullptr;
}

}  // namespace

// One index runs over both lists, sublayers first: with 3 sublayers and 2 tables, 3 is the first
// table and 5 throws E_INVALIDARG. A negative index turns into a huge size_t and fails the same
// test. The reference points into the list itself, so it must not be held while items are added or
// removed.
RZLayer::Item& RZLayer::ItemAt(int32_t index) {
  const auto position = static_cast<size_t>(index);
  if (position >= sublayers_.size() + tables_.size()) throw HrException(E_INVALIDARG);
  return position < sublayers_.size() ? sublayers_[position] : tables_[position - sublayers_.size()];
}

// A new list in the order that ItemAt counts in. Setting `shown` in it does not reach the layer.
RZLayer::Items RZLayer::AllItems() const {
  Items items = sublayers_;
  items.insert(items.end(), tables_.begin(), tables_.end());
  return items;
}

// Compares the name in the class definition, ignoring case, and not the name the view shows. Items
// without a definition are passed over, and -1 stands for no match.
int32_t RZLayer::FindItem(const Items& items, std::wstring_view class_name) {
  const auto found = std::ranges::find_if(items, [&](const Item& item) {
    const Ref<RZClassDefinition> definition = ClassDefinitionOfItem(*item.view);
    return definition && EqualsNoCase(definition->Name(), class_name);
  });
  return found == items.end() ? -1 : static_cast<int32_t>(found - items.begin());
}

int32_t RZLayer::FindItem(std::wstring_view class_name) const { return FindItem(AllItems(), class_name); }

std::vector<Ref<carto::FeatureLayer>> RZLayer::ShownSublayers() const {
  std::vector<Ref<carto::FeatureLayer>> shown;
  for (const Item& item : sublayers_) {
    // Require can count on a feature layer here, because AddSublayer lets nothing else into this
    // list.
    if (item.shown) shown.push_back(Require<carto::FeatureLayer>(item.view));
  }
  return shown;
}

std::vector<Ref<carto::TableView>> RZLayer::ShownTables() const {
  std::vector<Ref<carto::TableView>> shown;
  for (const Item& item : tables_) {
    if (item.shown) shown.push_back(item.view);
  }
  return shown;
}

// S_FALSE means the item was left out: its class is already in this list, or its table is not the
// very object that FindClass gives under that name. A table of the same name from elsewhere is
// thus refused.
HRESULT RZLayer::AddItem(Items& items, carto::TableView& view) {
  return Guard([&] {
    const std::wstring class_name = view.GetTable().Name();
    if (FindItem(items, class_name) >= 0 || !SameObject(FindClass(class_name), &view.GetTable())) return S_FALSE;
    items.push_back({&view});
    return S_OK;
  });
}

HRESULT RZLayer::AddSublayer(carto::Layer* sublayer) {
  const auto features = As<carto::FeatureLayer>(sublayer);
  return features && features->IsValid() ? AddItem(sublayers_, *features) : E_INVALIDARG;
}

HRESULT RZLayer::AddStandaloneTable(carto::StandaloneTable* table) {
  if (!table) return E_INVALIDARG;
  return table->IsValid() ? AddItem(tables_, *table) : S_FALSE;
}

// Compares object identity, not names; E_FAIL tells that nothing in this list matched.
HRESULT RZLayer::RemoveItem(Items& items, const IUnknown* view) {
  if (!view) return E_INVALIDARG;
  return std::erase_if(items, [&](const Item& item) { return SameObject(item.view, view); }) > 0 ? S_OK : E_FAIL;
}

// Empties the tables and the extensions as well, so Load has to call it before it reads any of the
// three.
HRESULT RZLayer::RemoveAllSublayers() {
  sublayers_.clear();
  tables_.clear();
  extensions_.clear();
  return S_OK;
}

HRESULT RZLayer::get_ItemIndex(std::wstring_view class_name, int32_t* index) {
  return Guard([&] { Out(index) = FindItem(class_name); });
}

HRESULT RZLayer::get_DataLayer(int32_t index, Ref<carto::TableView>* item) {
  return Guard([&] { Out(item) = ItemAt(index).view; });
}

HRESULT RZLayer::get_DataLayerForClass(std::wstring_view class_name, Ref<carto::TableView>* item) {
  return Guard([&] {
    const int32_t index = FindItem(class_name);
    // The sign is tested first, since ItemAt would throw for the -1 of an unknown class.
    Out(item) = index < 0 ? nullptr : ItemAt(index).view;
    return *item ? S_OK : S_FALSE;
  });
}

HRESULT RZLayer::get_SublayerForClass(std::wstring_view class_name, Ref<carto::FeatureLayer>* sublayer) {
  return Guard([&] {
    // A class held as a standalone table is found here but is no feature layer, so it ends as null
    // with S_FALSE.
    Out(sublayer) = As<carto::FeatureLayer>(Get(this, &IRZLayer::get_DataLayerForClass, class_name));
    return *sublayer ? S_OK : S_FALSE;
  });
}

// True for a pure input class that may stay empty and does: a lower bound of 0 and no rows. With a
// lower bound of 1, or when the class is also an output, the answer is false.
HRESULT RZLayer::get_IsEmptyOptionalInput(int32_t index, bool* is_empty) {
  return Guard([&] {
    // Written first, so the caller has a defined value even when the index is bad and ItemAt
    // throws.
    Out(is_empty) = false;
    carto::TableView& view = *ItemAt(index).view;
    const Ref<RZClassDefinition> definition = ClassDefinitionOfItem(view);
    if (!definition) throw HrException(E_UNEXPECTED);
    *is_empty = definition->IsInput() && !definition->IsOutput() &&
                Get(definition, &IRZClassDefinition::get_LowerBound) == 0 && view.GetTable().RowCount() == 0;
  });
}

HRESULT RZLayer::get_ItemShown(int32_t index, bool* shown) {
  return Guard([&] { Out(shown) = ItemAt(index).shown; });
}

HRESULT RZLayer::put_ItemShown(int32_t index, bool shown) {
  return Guard([&] { ItemAt(index).shown = shown; });
}

// `order[i]` is the old index of the item that moves to place i. Items cannot cross between the
// lists: with 2 sublayers and 2 tables {1, 0, 3, 2} is accepted, while {2, 1, 0, 3} is refused
// because its first two are not 0 and 1.
HRESULT RZLayer::ReorderItems(const std::vector<int32_t>& order) {
  // A copy, because the loop at the end overwrites the items in place while it still reads the old
  // ones.
  const Items items = AllItems();
  std::vector<int32_t> present(items.size());
  std::iota(present.begin(), present.end(), 0);
  // The first test also proves that `order` has the full length, which the iterator arithmetic of
  // the second relies on.
  if (!std::ranges::is_permutation(order, present) ||
      !std::is_permutation(order.begin(), order.begin() + sublayers_.size(), present.begin())) {
    return E_INVALIDARG;
  }
  for (const int32_t position : present) ItemAt(position) = items[order[position]];
  return S_OK;
}

HRESULT RZLayer::PushNamesToClasses() {
  return Guard([&] {
    for (const Item& item : AllItems()) {
      if (ClassDefinitionOfItem(*item.view)) item.view->GetTable().AlterAliasName(item.view->Name());
    }
  });
}

}  // namespace kovu
