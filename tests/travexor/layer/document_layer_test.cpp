/*
 * Saves an analysis layer to layer files and opens it again, then exercises its items, events,
 * drawing and identify, its stop renderer and the upgrade of older fleet contexts. The fixture
 * solves a two-stop route in a file database and puts the layer on that context, so the tests
 * start from a valid, solved layer. Two ways of counting run through the tests: item indexes
 * include hidden sublayers and go on into the tables (0 Stops, 1 Barriers, 2 Routes, 3
 * PolygonBarriers), while ShownSublayers() skips what is hidden, so its entry 1 is Routes.
 */
#include "platform/cartography/display.h"
#include "platform/cartography/layer_file.h"
#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/streets.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/layer/document/auxiliary_layers.h"
#include "travexor/layer/document/layer.h"
#include "travexor/layer/document/layer_events_helper.h"
#include "travexor/layer/document/older_fleet_context.h"
#include "travexor/layer/document/stop_renderer.h"
#include "travexor/layer/symbology/markers.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The red value serves as a tag: tests read it back from a drawn symbol to tell which of the
// renderer's symbols was chosen.
carto::Symbol Marker(double red, int32_t level = carto::kNoLevel) {
  return {carto::SymbolKind::kPoint, {CreateShapeMarker(MakeCircleGeometry, {{red, 200, 90}, 18})}, level};
}

// Red 0 to 3 stands for located, unlocated, error and time violation. Only the located symbol has
// a level, which the drawing test by symbol levels relies on.
Ref<RZStopRenderer> MakeStopRenderer() {
  const auto renderer = Make<RZStopRenderer>();
  renderer->put_LocatedSymbol(Marker(0, 2));
  renderer->put_UnlocatedSymbol(Marker(1));
  renderer->put_ErrorSymbol(Marker(2));
  renderer->put_TimeViolationSymbol(Marker(3));
  renderer->put_LabelSymbol({.size = 11});
  return renderer;
}

std::vector<std::wstring> LegendOf(const RZStopRenderer& renderer) {
  std::vector<std::wstring> labels;
  for (const auto& entry : renderer.LegendGroups()[0]->classes) labels.push_back(entry->label);
  return labels;
}

std::vector<std::wstring> ShownNames(const RZLayer& layer) {
  std::vector<std::wstring> names;
  for (const auto& sublayer : layer.ShownSublayers()) names.push_back(sublayer->Name());
  return names;
}

// Appends a word for each event, so that one comparison checks which events came, in which order
// and how often.
struct Listener final : Implements<Object, IRZLayerEvents> {
  HRESULT OnContextReplacing(IRZLayer*, IRZContext*) override { return Keep(heard, heard + "replacing "); }
  HRESULT OnContextReplaced(IRZLayer*) override { return Keep(heard, heard + "replaced "); }
  HRESULT OnBackgroundChanged(IRZLayer*) override { return Keep(heard, heard + "background "); }
  std::string heard;
};

/// A solved route with the sublayers Stops, Barriers (hidden) and Routes, and the table PolygonBarriers.
class DocumentLayer : public ::testing::Test {
 protected:
  // Solves before the layer takes the context, so the layer starts with a route to draw and
  // identify. Of the two stops only the first has a name, which the tip text test reads.
  DocumentLayer() {
    route_.Add(L"Stops", town_.Point("AB"), {{L"Name", L"Home"}});
    route_.Add(L"Stops", town_.Point("BC"));
    Check(route_.Solve());
    Check(layer_->putref_Context(&route_.context()));
    for (const wchar_t* name : {L"Stops", L"Barriers", L"Routes"}) {
      EXPECT_OK(layer_->AddSublayer(carto::MakeFeatureLayer(*route_.table(name), name)));
    }
    EXPECT_OK(layer_->AddStandaloneTable(carto::MakeStandaloneTable(*route_.table(L"PolygonBarriers"))));
    // Index 1 is Barriers. From here on the indexes of ShownSublayers() differ from the item
    // indexes behind it.
    layer_->put_ItemShown(1, false);
    layer_->ShownSublayers()[0]->SetCustomRenderer(MakeStopRenderer());
  }

  Ref<Workspace> NewDatabase() {
    // The database is created inside this folder, so the folder has to exist first.
    create_directory(project_);
    return CreateWorkspace(PathText(project_ / "town.lms"));
  }

  /// What the status line says while the layer is drawn.
  std::vector<std::wstring> Draw(int32_t phase) {
    std::vector<std::wstring> said;
    const auto status =
        Make<StepProgressor>([&](const StepProgressor::State& state) { said.push_back(state.message); });
    // The display takes the layer's own extent and spatial reference, so that the rows fall inside
    // it.
    carto::Display display(layer_->Extent(), layer_->GetSpatialReference());
    layer_->DrawPhase(phase, display, Make<TrackCancel>(status));
    return said;
  }

  // The order of these members matters, since C++ initializes them as declared: NewDatabase() runs
  // while town_ is being initialized and reads project_, which in turn needs folder_. The analysis
  // then needs the network of town_.
  TemporaryFolder folder_;
  fs::path project_ = folder_.path() / "project";
  fs::path file_ = project_ / "route.lyr";
  test::TestNetwork town_ = test::Streets("A---B---C").Build(NewDatabase());
  test::Analysis route_{town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver)};
  Ref<RZLayer> layer_ = Create<RZLayer>(CLSID_RZLayer);
};

TEST_F(DocumentLayer, SurvivesALayerFileWithItsHiddenSublayerAndSolvesAgain) {
  layer_->Definition().name = L"Trip";
  layer_->SetMaximumScale(500);
  // The second call moves the first value into the previous scale range, so both 500 and 700 can
  // be checked after loading.
  layer_->SetMaximumScale(700);
  layer_->AddExtension(*PropertySet::Of({{L"Note", 7}}));
  layer_->ShownSublayers()[0]->Select({2});
  carto::WriteLayerFile(*layer_, file_);
  // The rows go from the original table after the file is written, so the two stops found below
  // can only come from the file.
  route_.table(L"Stops")->DeleteAllRows();

  const auto loaded = Require<RZLayer>(carto::OpenLayerFile(file_));
  EXPECT_EQ(loaded->Name(), L"Trip");
  EXPECT_THAT(ShownNames(*loaded), ElementsAre(L"Stops", L"Routes"));
  // The lookup by name ignores case and also finds the hidden sublayer, at its full item index.
  EXPECT_EQ(Get(loaded, &IRZLayer::get_ItemIndex, L"barriers"), 1);
  EXPECT_EQ(loaded->ShownTables().size(), 1u);
  EXPECT_EQ(loaded->Definition().scale_range.maximum, 700);
  EXPECT_EQ(loaded->GetSettings().previous_scale_range.maximum, 500);
  EXPECT_EQ(Require<PropertySet>(loaded->Extensions().at(0))->GetProperty(L"Note"), Variant(7));
  const auto stops = loaded->ShownSublayers()[0];
  EXPECT_EQ(stops->GetTable().RowCount(), 2);
  EXPECT_THAT(stops->Selection(), ElementsAre(2));
  EXPECT_TRUE(Is<RZStopRenderer>(stops->CustomRenderer()));

  const Ref<IRZContext> context = Get(loaded, &IRZLayer::get_Context);
  Table& routes = loaded->ShownSublayers()[1]->GetTable();
  // Removes the loaded route, so that the length measured below belongs to the route of the new
  // solve.
  routes.DeleteAllRows();
  Get(Get(context, &IRZContext::get_Solver), &IRZSolver::Solve, context, Make<Messages>(), nullptr);
  EXPECT_NEAR(routes.Search()->Next()->Shape()->Length(), 100, 1e-6);
}

// A layer file written through a link keeps its network's path relative to the folder where it lies, so that it finds
// the network once both have moved and the link leads there.
TEST_F(DocumentLayer, FindsItsNetworkAfterAMoveThroughALink) {
  fs::create_directory_symlink("project", folder_.path() / "link");
  carto::WriteLayerFile(*layer_, folder_.path() / "link/route.lyr");
  fs::rename(project_, folder_.path() / "moved");
  // A link cannot be created over an existing one, even when its target is gone, so the old link
  // has to go first.
  fs::remove(folder_.path() / "link");
  fs::create_directory_symlink("moved", folder_.path() / "link");
  const Ref<NetworkDataset> network =
      Require<RZLayer>(carto::OpenLayerFile(folder_.path() / "link/route.lyr"))->GetNetworkDataset();
  ASSERT_NE(network, nullptr);
  // The path found is the real folder, not the one through the link.
  EXPECT_EQ(ToPath(network->GetWorkspace()->Path()), folder_.path() / "moved/town.lms");
}

TEST_F(DocumentLayer, FindsItsNetworkBesideTheFileOrWhereItWasAndOpensWithoutIt) {
  const auto network_of = [](const fs::path& file) {
    const Ref<NetworkDataset> network = Require<RZLayer>(carto::OpenLayerFile(file))->GetNetworkDataset();
    // An empty path means that the layer opened without a network.
    return network ? ToPath(network->GetWorkspace()->Path()) : fs::path();
  };
  carto::WriteLayerFile(*layer_, file_);
  EXPECT_EQ(layer_->DataSourceName()->GetWorkspaceName()->Path(), town_.workspace()->Path());
  copy(project_, folder_.path() / "copy", fs::copy_options::recursive);
  // Both databases exist at this point, and the one beside the file wins over the one that the
  // layer was saved from.
  EXPECT_EQ(network_of(folder_.path() / "copy/route.lyr"), folder_.path() / "copy/town.lms");
  const fs::path alone = folder_.path() / "alone.lyr";
  copy(file_, alone);
  // No database lies beside this file, so the place where the network was when the layer was saved
  // is used.
  EXPECT_EQ(network_of(alone), project_ / "town.lms");

  // Takes the network away at its old place, and the file still has none beside it. The layer then
  // opens as invalid with its sublayers in place, a connection to the deleted network fails, and
  // one to the copied network makes it valid again.
  town_->Delete();
  const auto broken = Require<RZLayer>(carto::OpenLayerFile(alone));
  EXPECT_FALSE(broken->IsValid());
  EXPECT_THAT(ShownNames(*broken), ElementsAre(L"Stops", L"Routes"));
  EXPECT_FALSE(broken->ConnectTo(*town_->FullName()));
  EXPECT_TRUE(broken->ConnectTo(*DatasetName::FromPath(PathText(folder_.path() / "copy/town.lms/Streets"))));
  EXPECT_TRUE(broken->IsValid());
}

TEST_F(DocumentLayer, OlderDocumentsLoseTheHiddenMarksAndThenTheTables) {
  // Each row holds document version, shown sublayers and tables. Version 4 keeps the hidden mark,
  // so 2 sublayers show. Version 3 drops it and Barriers reappears, which makes 3. Version 1 has
  // no tables either.
  for (const auto& [version, shown, tables] : {std::array{4, 2, 1}, {3, 3, 1}, {1, 3, 0}}) {
    carto::WriteLayerFile(*layer_, file_, version);
    const auto loaded = Require<RZLayer>(carto::OpenLayerFile(file_));
    EXPECT_EQ(std::ssize(loaded->ShownSublayers()), shown) << version;
    EXPECT_EQ(Get(loaded, &IRZLayer::get_TableCount), tables) << version;
  }
  EXPECT_FAILS(E_INVALIDARG, carto::WriteLayerFile(*layer_, file_, 0));
}

TEST_F(DocumentLayer, ADamagedFileGivesAnErrorThatNamesIt) {
  carto::WriteLayerFile(*layer_, file_);
  const std::string good = ReadFile(file_);
  const std::string content = Gunzip(good);
  // In turn: nothing, text that is not compressed, compressed text that is no record, a stream cut
  // in half, an intact file to be damaged next, and a whole record with one byte too many.
  std::vector<std::string> damaged{
      "", "text", Gzip("text"), good.substr(0, good.size() / 2), good, Gzip(content + "x")};
  // Index 4 is the intact copy in the list above, so an entry inserted before it would shift this.
  // One flipped bit in the middle has to be noticed.
  damaged[4][good.size() / 2] ^= 1;
  // Cuts the record at about forty evenly spaced lengths, starting with 0 and never reaching the
  // full length. The content must have at least 40 bytes, or the step would be 0 and the loop
  // would not end.
  for (size_t size = 0; size < content.size(); size += content.size() / 40)
    damaged.push_back(Gzip(content.substr(0, size)));
  // The record ends in a bit set of 21 bytes, with its bit count at 0 and its word count at 12.
  for (const size_t count : {0, 12}) {
    // Overwrites one count at a time with a huge number and with one whose bits are all set. A
    // reader that believed the count would run past the record or try to reserve that much.
    for (const char* value : {"\xFF\xFF\xFF\x7F", "\xFF\xFF\xFF\xFF"}) {
      damaged.push_back(Gzip(std::string(content).replace(content.size() - 21 + count, 4, value)));
    }
  }
  for (const std::string& bytes : damaged) {
    WriteFile(file_, bytes);
    // The name of the file has to appear whether the decompression or the reading of the record
    // fails.
    EXPECT_THAT(test::OutcomeOf([&] { carto::OpenLayerFile(file_); }).description, HasSubstr("route.lyr"));
  }
}

// A newer release may keep what this one does not read, such as a solver's setting in its property set, and a save
// would drop it.
TEST_F(DocumentLayer, AFileOfANewerReleaseIsRefusedAndNoneIsWritten) {
  constexpr DocumentVersion kNewer = kCurrentDocumentVersion + 50;
  carto::WriteLayerFile(*layer_, file_);
  std::string content = Gunzip(ReadFile(file_));
  // The version number follows the first line break of the content. It is overwritten in place
  // with the same size, so the rest of the record keeps its position.
  const size_t version_at = content.find('\n') + 1;
  content.replace(version_at, sizeof kNewer, reinterpret_cast<const char*>(&kNewer), sizeof kNewer);
  WriteFile(file_, Gzip(content));
  const test::Outcome opened = test::OutcomeOf([&] { carto::OpenLayerFile(file_); });
  EXPECT_EQ(opened.code, E_INVALIDARG);
  EXPECT_THAT(opened.description, HasSubstr("route.lyr"));
  EXPECT_THAT(opened.description,
              HasSubstr("written by a newer release, for document version " + std::to_string(kNewer)));
  EXPECT_FAILS(E_INVALIDARG, carto::WriteLayerFile(*layer_, file_, kNewer));
  // The refused save must leave the file on disk as it was, and not emptied or half written.
  EXPECT_EQ(Gunzip(ReadFile(file_)), content);
}

TEST_F(DocumentLayer, KeepsEachItemWithItsMark) {
  const test::Analysis other(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  // S_FALSE tells that nothing was added: here because the layer already shows this table, below
  // because the table belongs to another analysis.
  EXPECT_EQ(layer_->AddSublayer(carto::MakeFeatureLayer(*route_.table(L"Stops"))), S_FALSE);
  EXPECT_EQ(layer_->AddSublayer(carto::MakeFeatureLayer(*other.table(L"PolylineBarriers"))), S_FALSE);
  EXPECT_FALSE(Get(layer_, &IRZLayer::get_IsEmptyOptionalInput, 0));
  EXPECT_TRUE(Get(layer_, &IRZLayer::get_IsEmptyOptionalInput, 1));
  // Each order breaks one rule: the table comes before the sublayers, an item appears twice, an
  // item is left out, and an index lies past the last item.
  for (const std::vector<int32_t>& order : {std::vector{3, 0, 1, 2}, {0, 0, 2, 3}, {0, 1, 2}, {0, 1, 2, 4}}) {
    EXPECT_EQ(layer_->ReorderItems(order), E_INVALIDARG);
  }
  // The list names the old index for each new place: Routes, Stops, Barriers, then the table.
  ASSERT_OK(layer_->ReorderItems({2, 0, 1, 3}));
  EXPECT_THAT(ShownNames(*layer_), ElementsAre(L"Routes", L"Stops"));
  ASSERT_OK(layer_->RemoveSublayer(layer_->ShownSublayers()[0]));
  // Without Routes, the hidden Barriers has moved from index 2 to 1 and its mark has moved with
  // it. Three items remain, so index 3 is out of range.
  EXPECT_FALSE(Get(layer_, &IRZLayer::get_ItemShown, 1));
  EXPECT_EQ(layer_->put_ItemShown(3, true), E_INVALIDARG);
}

TEST_F(DocumentLayer, MovesItsItemsToAnotherContextAndSaysSo) {
  const auto listener = Make<Listener>();
  ASSERT_OK(Create<IConnectionHelper>(CLSID_RZLayerEventsHelper)->Connect(listener, IRZLayerEvents::kIid, layer_));
  // The connection holds no counted reference to the listener, so the local one is still the only
  // one.
  EXPECT_FALSE(listener->IsShared());
  const test::Analysis matrix(town_.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver));
  // A context of another solver kind is refused before any event is sent, as the single
  // "replacing" heard at the end shows.
  EXPECT_EQ(layer_->ReplaceContext(&matrix.context()), E_INVALIDARG);

  const Ref<IRZContext> copy = Get(layer_, &IRZLayer::CopyContext);
  ASSERT_OK(layer_->ReplaceContext(copy));
  EXPECT_TRUE(layer_->IsValid());
  // The sublayer now reads the table of the copy, not the one of the same name in the old context.
  EXPECT_EQ(&layer_->ShownSublayers()[0]->GetTable(), FindMember<Table>(Get(copy, &IRZContext::get_Classes), L"Stops"));
  layer_->SetInBackground(true);
  // Setting the same value again sends no second event.
  layer_->SetInBackground(true);
  EXPECT_EQ(listener->heard, "replacing replaced background ");
}

TEST_F(DocumentLayer, DrawsTheFirstSublayerLastOrElseByLevel) {
  // The first sublayer in the list is drawn last and so lies on top.
  EXPECT_THAT(Draw(carto::DrawPhase::kGeography), ElementsAre(L"Drawing Routes...", L"Drawing Stops..."));
  // Routes is now first and Stops last, so drawing by list order would begin with Stops. By level
  // Routes comes first, and Stops takes two passes, as its renderer has one symbol on level 2 and
  // others without a level.
  ASSERT_OK(layer_->ReorderItems({2, 1, 0, 3}));
  layer_->SetUseSymbolLevels(true);
  EXPECT_THAT(Draw(carto::DrawPhase::kGeography),
              ElementsAre(L"Drawing Routes...", L"Drawing Stops...", L"Drawing Stops..."));
  // Annotation still goes by the list, from the last sublayer to the first, although symbol levels
  // are on.
  EXPECT_THAT(Draw(carto::DrawPhase::kAnnotation),
              ElementsAre(L"Drawing annotation in Stops...", L"Drawing annotation in Routes..."));
  // After the reordering, shown sublayer 1 is Stops. Its query names a field that does not exist,
  // and the error has to begin with the sublayer it came from.
  layer_->ShownSublayers()[1]->Definition().definition_query = L"Nothing = 1";
  carto::Display display({0, 0, 1, 1}, nullptr);
  EXPECT_THAT(test::OutcomeOf([&] { layer_->Draw(display); }).description, ::testing::StartsWith("Stops: "));
}

TEST_F(DocumentLayer, IdentifiesWhatIsShownAndInScale) {
  const Ref<Geometry> home = town_.Point("AB");
  // The first stop and the route that starts there are both found.
  EXPECT_EQ(layer_->Identify(*home).size(), 2u);
  EXPECT_EQ(layer_->TipText(home->Position(), 1), L"Home");
  layer_->ShownSublayers()[1]->Definition().scale_range.minimum = 5000;
  // At 10000 the Routes sublayer lies outside its scale range, which ends at 5000, so only the
  // stop is left. Hiding item 0 then takes that away too.
  layer_->GetSettings().identify_scale = 10000;
  EXPECT_EQ(layer_->Identify(*home).size(), 1u);
  layer_->put_ItemShown(0, false);
  EXPECT_THAT(layer_->Identify(*home), IsEmpty());
}

TEST_F(DocumentLayer, KnowsTheLayersOfItsTraversalResult) {
  const auto query = Require<IRZTraversalResultQuery>(Get(route_.context(), &IRZContext::get_Result));
  const Ref<carto::Layer> edges =
      carto::MakeFeatureLayer(*Get(query, &IRZTraversalResultQuery::get_ElementClass, ElementType::kEdge));
  // Neither the analysis layer itself nor its own sublayer counts as auxiliary. Only the layer on
  // the edges of its traversal result does.
  EXPECT_THAT(FindAuxiliaryLayers(*layer_, {layer_, edges, layer_->ShownSublayers()[0]}), ElementsAre(edges));
}

TEST_F(DocumentLayer, StopsAreDrawnByStatusWithTheirSequence) {
  const Ref<RZStopRenderer> renderer = MakeStopRenderer();
  const Ref<Table> stops = route_.table(L"Stops");
  EXPECT_TRUE(renderer->CanRender(*stops));
  EXPECT_FALSE(renderer->CanRender(*route_.table(L"Routes")));
  renderer->PrepareFilter(*stops, nullptr);
  const Ref<Row> stop = stops->GetRow(2);
  // Pairs of status and expected red tag: 0 and 7 are drawn as located, 1 as unlocated, 4 as an
  // error and 6 as a time violation.
  for (const auto& [status, red] : {std::pair{0, 0}, {7, 0}, {1, 1}, {4, 2}, {6, 3}}) {
    stop->Set(L"Status", status);
    EXPECT_EQ(carto::GetSymbolColor(renderer->SymbolByFeature(*stop).marker)->red, red) << status;
  }
  EXPECT_EQ(renderer->SymbolByFeature(*stop).text, L"2");
  // A stop without a sequence is labelled with a question mark, not with an empty text.
  stop->Set(L"Sequence", Variant::Null());
  EXPECT_EQ(renderer->SymbolByFeature(*stop).text, L"?");
}

// A fleet's analysis that still keeps its specialties in lists opens as a new one in the numbered layout, and locates
// as it did.
TEST(OlderFleetContext, IsUpgradedWithItsLocators) {
  const test::TestNetwork town = test::Streets("A---B---C").Build();
  test::Analysis fleet(town.network(), Create<IRZSolver>(CLSID_RZVRPSolver));
  IRZContext& older = fleet.context();
  // A class of this name is what marks the context as an older one, so adding it to a new analysis
  // is enough to trigger the upgrade.
  Check(Get(&older, &IRZContext::get_Classes)
            ->Add(kOlderSpecialtiesClass, CreateMemoryWorkspace()->CreateTable({L"Specialties", {{L"Name"}}})));
  const auto tolerance_of = [](IRZContext& context) {
    return Get(Require<IRZLocatorDefinition>(Get(&context, &IRZContext::get_Locator)),
               &IRZLocatorDefinition::get_MaxSnapTolerance);
  };
  Check(Require<IRZLocatorDefinition>(Get(&older, &IRZContext::get_Locator))->put_MaxSnapTolerance(123));

  const Ref<IRZContext> upgraded = UpgradeOlderFleetContext(older, town.network());
  // The upgrade answers another context and does not change the given one in place, so the
  // locator's tolerance has to be carried over.
  ASSERT_NE(upgraded.get(), &older);
  EXPECT_FALSE(FindMember<IUnknown>(Get(upgraded, &IRZContext::get_Classes), kOlderSpecialtiesClass));
  EXPECT_EQ(tolerance_of(*upgraded), 123);
}

TEST(StopRenderer, KeepsItsLegendFromDocumentVersion2AndRefusesBadPositions) {
  const Ref<RZStopRenderer> renderer = MakeStopRenderer();
  EXPECT_THAT(LegendOf(*renderer), IsEmpty());
  // A negative position counts as the first, so Time Violation leads the legend below.
  renderer->put_ClassPosition(StopClass::kTimeViolation, -5);
  renderer->put_ClassVisible(StopClass::kUnlocated, false);
  // The four stop classes are numbered 0 to 3, so 4 is refused.
  EXPECT_EQ(renderer->put_ClassVisible(StopClass{4}, false), E_INVALIDARG);
  const auto reloaded = [&](DocumentVersion version) { return LoadObject(SaveObject(renderer, version)); };
  EXPECT_THAT(LegendOf(*Require<RZStopRenderer>(reloaded(2))), ElementsAre(L"Time Violation", L"Located", L"Error"));
  // Version 1 stores neither positions nor visibility, so the classes come back in their default
  // order, all of them visible.
  EXPECT_THAT(LegendOf(*Require<RZStopRenderer>(reloaded(1))),
              ElementsAre(L"Located", L"Unlocated", L"Error", L"Time Violation"));

  // Version 0 stores an ordinary unique value renderer instead. Its classes follow the chosen
  // order, with statuses 6, 0 and 1, and include the hidden Unlocated class. Errors have no class
  // and fall to the default symbol.
  const auto stand_in = std::get<carto::UniqueValueRenderer>(Require<carto::StoredRenderer>(reloaded(0))->renderer);
  std::wstring values;
  for (const carto::UniqueValueClass& entry : stand_in.groups.at(0).classes) values += entry.values[0][0];
  EXPECT_EQ(values, L"601");
  EXPECT_EQ(stand_in.default_symbol, Marker(2));

  // Positions run from 0 to 3, so 4 and 200 are out of range. The 1 is in range but is refused as
  // well, because another class already has it.
  for (const uint8_t position : {1, 4, 200}) {
    Bytes bytes = SaveObject(renderer);
    bytes[bytes.size() - 4] = position;
    EXPECT_FAILS(E_FAIL, LoadObject(bytes));
  }
}

}  // namespace
}  // namespace kovu
