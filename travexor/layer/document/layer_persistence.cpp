// The layer's record in a stream. Users' files hold every version of it.

#include "platform/framework/bit_set.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/object_stream.h"
#include "travexor/context/class_helper.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/class_kinds.h"
#include "travexor/layer/document/layer.h"
#include "travexor/layer/document/network_source.h"
#include "travexor/layer/document/older_fleet_context.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

// The first version that holds the part in question. Save and Load compare against these with >=,
// so the parts stand in the stream in rising order of version.
constexpr int16_t kVersionWithTables = 1;
constexpr int16_t kVersionWithLevelsAdmin = 2;
constexpr int16_t kVersionWithShownItems = 3;
constexpr int16_t kVersion = 3;

// The header is the bit count, two reserved zeros, the word count and a flag that tells whether
// words follow. ReadBitSet expects exactly this order.
void WriteBitSet(ObjectStream& stream, const BitSet& bits) {
  constexpr int32_t kReserved = 0;
  stream.Write(static_cast<int32_t>(bits.GetSize()), kReserved, kReserved, static_cast<int32_t>(bits.words().size()),
               static_cast<uint8_t>(!bits.words().empty()));
  for (const uint32_t word : bits.words()) stream.Write(word);
}

/// None for a set of another size than `expected`.
std::optional<BitSet> ReadBitSet(ObjectStream& stream, size_t expected) {
  int32_t size = 0, reserved = 0, word_count = 0;
  uint8_t has_words = 0;
  stream.Read(size, reserved, reserved, word_count, has_words);
  // A word holds 32 bits: 40 bits with one word is damaged, as 40 > 32, and with two words is
  // accepted. The product is taken in 64 bits, so a large word count cannot overflow.
  if (size < 0 || word_count < 0 || (has_words && size > int64_t{word_count} * 32)) ObjectStream::ThrowDamaged();
  std::vector<uint32_t> words;
  // The words are read before the size is compared, so that a set which is then turned down still
  // leaves the stream at the next part.
  for (int32_t i = 0; has_words && i < word_count; ++i) words.push_back(stream.Read<uint32_t>());
  if (static_cast<size_t>(size) != expected) return std::nullopt;
  return BitSet(expected, std::move(words));
}

// Null and an object of another type both count as damage.
template <class T>
Ref<T> ReadRequired(ObjectStream& stream) {
  const Ref<T> object = As<T>(stream.ReadObject());
  if (!object) ObjectStream::ThrowDamaged();
  return object;
}

}  // namespace

bool RZLayer::IsSupportedAtVersion(DocumentVersion version) const {
  return version >= 1 && (!context_ || IsSupportedAt(context_, version));
}

// Bit i belongs to item i, hidden items included, so the set fits only a list of the same length
// when it is loaded.
void RZLayer::SaveShown(ObjectStream& stream, const Items& items) {
  BitSet shown(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].shown) shown.Set(i);
  }
  WriteBitSet(stream, shown);
}

void RZLayer::LoadShown(ObjectStream& stream, Items& items) {
  // When items were dropped or added on the way, nobody can tell which bit is whose: all are shown.
  const std::optional<BitSet> shown = ReadBitSet(stream, items.size());
  for (size_t i = 0; shown && i < items.size(); ++i) items[i].shown = shown->IsSet(i);
}

// Load reads the parts in the same order, so a change to one of the two needs the same change in
// the other.
void RZLayer::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kVersion, {-1, 0, 2, 2, 3});
  if (version == kNotSaved) return;
  if (!context_) throw HrException(E_UNEXPECTED, Format(L"The layer \"{}\" has no analysis to save.", Name()));
  std::vector<Ref<carto::TableView>> sublayers, tables;
  for (const Item& item : sublayers_) {
    // Sublayers whose class the target version does not know are left out of the record.
    if (IsSupportedAt(&item.view->GetTable(), stream.Version())) sublayers.push_back(item.view);
  }
  for (const Item& item : tables_) tables.push_back(item.view);

  const carto::LayerDefinition& layer = Definition();
  // Only the record gets the relative path; `data_source_name_` itself stays as it is.
  // BindLoadedContext makes the path full again.
  stream.Write(layer.name, layer.visible, settings_.show_tips, settings_.layer_option, layer.scale_range.minimum,
               layer.scale_range.maximum, WithRelativePath(data_source_name_, document_path_), context_, sublayers);
  stream.Write(group_flag_, area_of_interest_, position_, extensions_, layer.description, use_symbol_levels_,
               settings_.previous_scale_range.minimum, settings_.previous_scale_range.maximum);
  if (version >= kVersionWithTables) stream.Write(tables);
  if (version >= kVersionWithLevelsAdmin) stream.Write(settings_.symbol_levels_admin);
  if (version >= kVersionWithShownItems) {
    SaveShown(stream, sublayers_);
    SaveShown(stream, tables_);
  }
}

void RZLayer::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  carto::LayerDefinition& layer = Definition();
  stream.Read(layer.name, layer.visible, settings_.show_tips, settings_.layer_option, layer.scale_range.minimum,
              layer.scale_range.maximum);
  const Ref<IUnknown> source = stream.ReadObject();
  if (source && !Is<DatasetName>(source)) ObjectStream::ThrowDamaged();
  data_source_name_ = As<DatasetName>(source);

  // Read before the old context is given up: if it is missing or damaged, the throw leaves the
  // layer with the context it had.
  const auto loaded = ReadRequired<IRZContext>(stream);
  const Ref<IRZContext> previous = GiveUpContext();
  context_ = loaded;
  // Has to come before the sublayers and tables are read. It may put an upgraded context in place,
  // and the loaded items are checked against the classes of the analysis. A stream without a name
  // falls back to the path the layer already knows.
  BindLoadedContext(stream.Name().empty() ? document_path_ : stream.Name());

  // Items left from before would make AddItem refuse loaded ones of the same class as duplicates.
  RemoveAllSublayers();
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    AddLoadedSublayer(*ReadRequired<carto::FeatureLayer>(stream));
  }
  stream.Read(group_flag_, area_of_interest_, position_, extensions_, layer.description, use_symbol_levels_,
              settings_.previous_scale_range.minimum, settings_.previous_scale_range.maximum);
  std::erase_if(extensions_, [](const Ref<IUnknown>& extension) { return !extension; });
  // A record of version 0 has no table count, so none is read and the loop does not run.
  for (size_t count = version >= kVersionWithTables ? stream.ReadCount() : 0; count > 0; --count) {
    AddLoadedTable(*ReadRequired<carto::StandaloneTable>(stream));
  }
  if (version >= kVersionWithLevelsAdmin) stream.Read(settings_.symbol_levels_admin);
  if (version >= kVersionWithShownItems) {
    // Both lists are complete by now, including a sublayer that AddLoadedTable may have added, so
    // their sizes can be compared with the stored sets.
    LoadShown(stream, sublayers_);
    LoadShown(stream, tables_);
  }

  // The solver sees the layer once its items and settings are all in place. Listeners hear of a
  // replacement only if there was a context before.
  if (const Ref<IRZSolver> solver = Get(context_, &IRZContext::get_Solver)) Get(solver, &IRZSolver::CheckLayer, this);
  if (previous) Fire(&IRZLayerEvents::OnContextReplaced, this);
  SetInBackground(false);
}

// Tries two names for the network, the layer's own and then the context's, and goes on without a
// network if neither opens.
void RZLayer::BindLoadedContext(std::wstring_view document) {
  data_source_name_ = WithFullPath(data_source_name_, document);
  Ref<NetworkDataset> network = TryOpenNetwork(data_source_name_);
  if (!network) {
    // The context has the full path, which still holds when the document has moved alone.
    network = TryOpenNetwork(Get(context_, &IRZContext::get_NetworkDatasetName));
    // Adopts the name that worked, so that the next save starts from it.
    if (network) data_source_name_ = network->FullName();
  }
  // The upgrade may return another object, so the edit interface is taken from `context_`
  // afterwards.
  context_ = UpgradeOlderFleetContext(*context_, network);
  const auto edit = Require<IRZContextEdit>(context_);
  const HRESULT bound = edit->Bind(network, Make<Messages>());
  // A context that reports kNotBound is bound to nothing, so the layer still loads. Other results
  // go to Check as they are.
  Check(bound == solver_error::kNotBound ? edit->Bind(nullptr, nullptr) : bound);
}

// Points the view at the table of the same dataset name in the analysis workspace, if there is
// one. The result is the name in the class definition, else the dataset name, else the view's own
// name when the dataset name is empty.
std::wstring RZLayer::RepairLoadedItem(carto::TableView& view) const {
  const std::wstring dataset = view.Definition().data.dataset;
  const Ref<Workspace> workspace = AnalysisWorkspace();
  if (const Ref<Table> table = workspace ? workspace->FindTable(dataset) : nullptr) {
    view.SetTable(*table);
    if (Is<IRZClass>(table)) return ClassDefinitionOf(*table)->Name();
  }
  return dataset.empty() ? view.Name() : dataset;
}

void RZLayer::AddLoadedSublayer(carto::FeatureLayer& sublayer) {
  // The older seed points class is dropped here, whatever the case of its name.
  if (!EqualsNoCase(RepairLoadedItem(sublayer), kOlderSeedPointsClass)) AddSublayer(&sublayer);
}

// Fits tables of the older layout to the current classes. "Specialties" itself is not added: a
// table for the orders' and one for the routes' specialties take its place, as far as the context
// has these classes.
void RZLayer::AddLoadedTable(carto::StandaloneTable& table) {
  const std::wstring class_name = RepairLoadedItem(table);
  if (EqualsNoCase(class_name, kOlderSpecialtiesClass)) {
    for (const std::wstring_view name : {kOrderSpecialtiesClass, kRouteSpecialtiesClass}) {
      const Ref<Table> rows = FindClass(name);
      if (rows) AddStandaloneTable(carto::MakeStandaloneTable(*rows, GetClassDisplayName(name)));
    }
  } else if (EqualsNoCase(class_name, kBreaksClass)) {
    const Ref<Table> breaks = FindClass(kBreaksClass);
    // Breaks that were stored as a table become a sublayer when their class now has shapes, and
    // keep the name the table had.
    if (breaks && breaks->IsFeatureClass()) AddSublayer(carto::MakeFeatureLayer(*breaks, table.Name()));
  } else {
    AddStandaloneTable(&table);
  }
}

}  // namespace kovu
