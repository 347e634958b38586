/*
 * Checks the colors, symbols, renderers and label classes that analysis layers get. The helper
 * class builds a solver kind's tables in memory, so a test can insert rows, call Update() to
 * derive the unique value classes from them, and read through Drawn() how a row would appear.
 * Updates are incremental: renderers carry over from one call to the next, because colors given
 * earlier, also by hand, have to survive as rows come and go. The remaining tests call the symbol,
 * ramp and sublayer functions directly.
 */
#include "platform/cartography/classifier.h"
#include "platform/cartography/feature_expression.h"
#include "tests/support/basics/failures.h"
#include "travexor/context/context.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/symbology/break_classes.h"
#include "travexor/layer/symbology/class_symbols.h"
#include "travexor/layer/symbology/color_ramps.h"
#include "travexor/layer/symbology/label_classes.h"
#include "travexor/layer/symbology/markers.h"
#include "travexor/layer/symbology/palette.h"
#include "travexor/layer/symbology/symbolizer_factory.h"
#include "travexor/layer/symbology/type_symbols.h"
#include "travexor/solvers/framework/class_definitions.h"

namespace kovu {
namespace {

using carto::Color;
using carto::ColorRamp;
using carto::UniqueValueClass;
using carto::UniqueValueRenderer;
using ::testing::ElementsAre;
using ::testing::Pair;
using enum ClassKind;

constexpr Color kBlue{31, 120, 180};
constexpr Color kGreen{51, 160, 44};
constexpr Color kPurple{106, 61, 154};

/// The classes of a solver kind in memory, without a solver, and their renderers in the kind's mode.
class Analysis {
 public:
  Analysis(SolverKind solver, const SolverSchema& schema) : solver_(solver) {
    // There is no network, only a name. The classes are then created from the solver's schema, as
    // far as these tests need them.
    context_->Initialize(L"Analysis", nullptr);
    for (const auto& [name, definition] : MembersOf<IRZClassDefinition>(InitializeDefinition(schema))) {
      Check(
          Get(context_, &IRZContext::get_Classes)->Add(name, Get(context_, &IRZContextEdit::CreateClass, definition)));
    }
    // Only classes with shapes have a renderer, so Renderer() and Drawn() throw for the kind of a
    // plain table.
    for (const ClassKind kind : GetFeatureClassKinds(solver)) {
      renderers[kind] =
          RZSymbolizerFactory::CreateClassRenderer(solver, kind, {GetSolverKindTraits(solver).symbology.mode, kBlue});
    }
  }

  IRZContext& Context() { return *context_; }
  Table& Rows(ClassKind kind) { return *GetContextClassTable(context_, GetClassKindName(kind)); }
  // Throws if the kind's renderer is not a unique value renderer, as after a test puts a simple
  // one in its place.
  UniqueValueRenderer& Renderer(ClassKind kind) { return std::get<UniqueValueRenderer>(renderers.at(kind)); }

  /// Answers how many renderers were replaced.
  size_t Update() {
    const SublayerRenderers changed = RZSymbolizerFactory::UpdateUniqueValueClasses(solver_, context_, renderers);
    // Only the changed renderers are answered and written back, so the others keep their state for
    // the next update.
    for (const auto& [kind, renderer] : changed) renderers[kind] = renderer;
    return changed.size();
  }

  /// The label and the colour that each row is drawn with.
  std::vector<std::pair<std::wstring, Color>> Drawn(ClassKind kind) {
    const carto::Classifier classifier(renderers.at(kind), *Rows(kind).GetFields());
    std::vector<std::pair<std::wstring, Color>> drawn;
    for (const Row& row : Rows(kind).Search()) {
      // Throws when no class takes the row, so a row that would not be drawn fails the test and is
      // not skipped.
      const auto& [symbol, label] = classifier.Classes()[classifier.Classify(row).value()];
      drawn.emplace_back(label, GetSymbolColor(*symbol).value());
    }
    return drawn;
  }

  SublayerRenderers renderers;

 private:
  SolverKind solver_;
  Ref<RZContext> context_ = Make<RZContext>();
};

template <class Items, class Member>
auto Each(const Items& items, Member member) {
  // The element type is whatever the member yields, without reference or const, so that both data
  // members and functions such as FillOf work. The result holds copies.
  std::vector<std::decay_t<std::invoke_result_t<Member, decltype(items.front())>>> values;
  for (const auto& item : items) values.push_back(std::invoke(member, item));
  return values;
}

Color FillOf(const UniqueValueClass& value_class) { return GetSymbolColor(value_class.symbol).value(); }

TEST(BreakClasses, RunFromTheLargestDownInShadesProportionalToTheirMiddles) {
  Analysis areas(SolverKind::kServiceArea, ServiceAreaSchema);
  // The repeated 5 makes one class, and the null and the negative value make none, which leaves
  // 15, 10 and 5.
  for (const Variant& value : {Variant(10.), Variant(5.), Variant::Null(), Variant(15.), Variant(5.), Variant(-1.)}) {
    areas.Rows(kSAPolygons).Insert({{L"ToBreak", value}});
  }
  ASSERT_EQ(areas.Update(), 1u);
  // No row has changed since, so a second update must replace nothing.
  EXPECT_EQ(areas.Update(), 0u);

  const UniqueValueRenderer& renderer = areas.Renderer(kSAPolygons);
  ASSERT_EQ(renderer.groups.size(), 1u);
  const auto& [heading, classes] = renderer.groups[0];
  EXPECT_EQ(heading, L"Cutoff");
  EXPECT_THAT(Each(classes, &UniqueValueClass::label), ElementsAre(L"15", L"10", L"5"));
  // A class reaches from its own break down to the next smaller one, and the last one down to 0.
  // The middles 12.5, 7.5 and 2.5 divided by the largest break, 15, give the 83, 50 and 17 percent
  // used below.
  EXPECT_THAT(Each(classes, &UniqueValueClass::description), ElementsAre(L"15 - 10", L"10 - 5", L"5 - 0"));
  // The ramp runs (121, 174, 210), (31, 120, 180), (19, 72, 108); these lie at 83, 50 and 17 percent.
  EXPECT_THAT(Each(classes, FillOf), ElementsAre(Color{23, 88, 132}, kBlue, Color{90, 156, 200}));
  EXPECT_EQ(classes[0].symbol.layers[0].Stroke()->color, (Color{19, 72, 108}));
  EXPECT_FALSE(renderer.use_default_symbol);
  // The base color is read back from the renderer's ramp, not from a class, whose shade depends on
  // the breaks.
  EXPECT_EQ(GetLayerColorScheme(SolverKind::kServiceArea, areas.renderers).color, kBlue);
}

TEST(BreakClasses, WrapRoundFixedColorsAndKeepAHeading) {
  Analysis areas(SolverKind::kServiceArea, ServiceAreaSchema);
  UniqueValueRenderer& renderer = areas.Renderer(kSAPolygons);
  renderer.color_ramp = ColorRamp::Fixed({kBlue, kGreen, kPurple});
  renderer.groups = {{L"Minutes"}};
  // The classes run from 5 down to 1 and take the colors from the end of the ramp backwards: 5
  // purple, 4 green, 3 blue, then 2.5 starts again at purple and 1 gets green.
  ASSERT_TRUE(UpdateBreakValueClasses(kSAPolygons, renderer, {1, 2.5, 3, 4, 5}));
  EXPECT_EQ(renderer.groups[0].heading, L"Minutes");
  EXPECT_THAT(Each(renderer.groups[0].classes, FillOf), ElementsAre(kPurple, kGreen, kBlue, kPurple, kGreen));
  areas.Rows(kSAPolygons).Insert({{L"ToBreak", 2.5}});
  EXPECT_THAT(areas.Drawn(kSAPolygons), ElementsAre(Pair(L"2.5", kPurple)));

  // Without breaks there are no classes, and the default symbol takes over so that polygons are
  // still drawn.
  ASSERT_TRUE(UpdateBreakValueClasses(kSAPolygons, renderer, {}));
  EXPECT_TRUE(renderer.groups.empty() && renderer.use_default_symbol);
  // A ramp without colors cannot color a class, so the update reports that it did nothing.
  renderer.color_ramp = {};
  EXPECT_FALSE(UpdateBreakValueClasses(kSAPolygons, renderer, {1}));
}

TEST(RouteClasses, ShareColorsWithTheirOrdersAndKeepThemAsRoutesComeAndGo) {
  Analysis fleet(SolverKind::kVRP, VRPSchema);
  for (const wchar_t* name : {L"Van ", L"Bike", L"Truck"}) fleet.Rows(kFleetRoutes).Insert({{L"Name", name}});
  // Names are compared without outer blanks and without case, so " TRUCK" belongs to Truck. A
  // blank name is drawn as Not Assigned, and Boat, which is no route yet, as Other.
  for (const wchar_t* name : {L" TRUCK", L"van", L" ", L"Boat"}) fleet.Rows(kOrders).Insert({{L"RouteName", name}});
  EXPECT_EQ(fleet.Update(), 5u);
  EXPECT_THAT(fleet.Drawn(kOrders), ElementsAre(Pair(L"Truck", kPurple), Pair(L"Van", kBlue),
                                                Pair(L"Not Assigned", carto::kBlack), Pair(L"Other", kNeutralGray)));
  EXPECT_THAT(Each(fleet.Renderer(kOrders).groups, &carto::UniqueValueGroup::heading),
              ElementsAre(L"Assigned Route", L""));
  EXPECT_THAT(Each(fleet.Renderer(kFleetRoutes).groups, &carto::UniqueValueGroup::heading), ElementsAre(L""));

  constexpr Color kHandPicked{1, 2, 3};
  // The classes follow the rows, so index 2 is Truck. The color is changed in the routes' renderer
  // only, and the orders have to take it over at the next update.
  ApplySymbolColor(fleet.Renderer(kFleetRoutes).groups[0].classes[2].symbol, kHandPicked);
  // A renderer without unique values is passed over, which lowers the count below from 5 to 4.
  fleet.renderers[kBreaks] = carto::SimpleRenderer{};
  // Row 2 is Bike. Its green becomes free, and Boat takes it while Van and Truck keep theirs.
  fleet.Rows(kFleetRoutes).GetRow(2)->Delete();
  fleet.Rows(kFleetRoutes).Insert({{L"Name", L"Boat"}});
  EXPECT_EQ(fleet.Update(), 4u);
  EXPECT_THAT(fleet.Drawn(kFleetRoutes),
              ElementsAre(Pair(L"Van", kBlue), Pair(L"Truck", kHandPicked), Pair(L"Boat", kGreen)));
  EXPECT_EQ(fleet.Drawn(kOrders)[0].second, kHandPicked);
}

TEST(RouteClasses, OfLastMileDeliveryGoByExactNamesAndKeepTheirColorsToo) {
  Analysis fleet(SolverKind::kLastMileDelivery, LastMileDeliverySchema);
  // VAN and van are two routes here, with the first and the second color, so van stays green when
  // row 1 goes. The name with the trailing blank does not match van and is drawn as Other.
  for (const wchar_t* name : {L"VAN", L"van", L"van "}) fleet.Rows(kFleetRoutes).Insert({{L"Name", name}});
  fleet.Update();
  fleet.Rows(kFleetRoutes).GetRow(1)->Delete();
  fleet.Update();
  EXPECT_THAT(fleet.Drawn(kFleetRoutes), ElementsAre(Pair(L"van", kGreen), Pair(L"Other", kNeutralGray)));
}

TEST(Sublayers, OfEveryKindCanDrawAndLabelTheRowsOfTheirClasses) {
  const std::tuple<SolverKind, const SolverSchema&> kinds[] = {
      {SolverKind::kRoute, RouteSchema},
      {SolverKind::kServiceArea, ServiceAreaSchema},
      {SolverKind::kClosestFacility, ClosestFacilitySchema},
      {SolverKind::kODCostMatrix, ODCostMatrixSchema},
      {SolverKind::kLocationAllocation, LocationAllocationSchema},
      {SolverKind::kVRP, VRPSchema},
      {SolverKind::kLastMileDelivery, LastMileDeliverySchema}};
  for (const auto& [solver, schema] : kinds) {
    // Each solver kind goes through all three modes, also those that do not suit it, since a layer
    // must be drawable in whichever mode it is given.
    for (const SymbologyMode mode : {SymbologyMode::kNone, SymbologyMode::kByBreak, SymbologyMode::kByRoute}) {
      Analysis analysis(solver, schema);
      carto::LayerDefinition layer;
      BuildSublayerDefinitions(solver, layer, analysis.Context(), {mode, kBlue});
      // Each class table of the context ends up either as a layer or as a table, and none is lost.
      EXPECT_EQ(layer.layers.size() + layer.tables.size(),
                MembersOf<Table>(Get(analysis.Context(), &IRZContext::get_Classes)).size());
      for (const carto::DefinitionPtr& sublayer : layer.layers) {
        const ClassKind kind = GetClassKind(solver, sublayer->data.dataset);
        Table& rows = analysis.Rows(kind);
        EXPECT_EQ(rows.ShapeType(), GetClassKindGeometryType(kind));
        // The new row has no values set. A class or the default symbol must still take it, and the
        // label expressions must give an empty text and not fail.
        const Ref<Row> row = rows.CreateRow();
        EXPECT_TRUE(carto::Classifier(sublayer->renderer, *rows.GetFields()).Classify(*row)) << sublayer->name;
        for (const carto::LabelClass& labels : sublayer->label_classes) {
          EXPECT_EQ(carto::LabelText(carto::FeatureExpression(labels.expression, *rows.GetFields()).Evaluate(*row)),
                    L"");
        }
      }
    }
  }
}

TEST(Sublayers, MoveTheColorCycleOnUnlessColoredByRoute) {
  Analysis route(SolverKind::kRoute, RouteSchema);
  // Answers the place in the qualitative ramp of the color offered at this moment, then builds
  // sublayers with it, which may move the cycle on for the next call.
  const auto next_color = [&](SymbologyMode mode) {
    const auto color = RZSymbolizerFactory::GetDefaultSymbology(SolverKind::kRoute).scheme.color;
    carto::LayerDefinition layer;
    BuildSublayerDefinitions(SolverKind::kRoute, layer, route.Context(), {mode, color});
    return FindColorIndex(*color, CreateQualitativeColorRamp().colors);
  };
  EXPECT_EQ(next_color(SymbologyMode::kByRoute), next_color(SymbologyMode::kByRoute));
  // Four builds in a row have to use four different colors. The set does not care in which order
  // they come.
  std::set<int> colors;
  for (int i = 0; i < 4; ++i) colors.insert(next_color(SymbologyMode::kNone));
  EXPECT_THAT(colors, ElementsAre(0, 1, 2, 3));

  carto::LayerDefinition layer;
  // The context belongs to a route analysis, so another solver kind, or none, is refused.
  EXPECT_FAILS(E_UNEXPECTED, BuildSublayerDefinitions(SolverKind::kVRP, layer, route.Context(), {}));
  EXPECT_FAILS(E_UNEXPECTED, BuildSublayerDefinitions(SolverKind::kNone, layer, route.Context(), {}));
}

TEST(ColorRamps, AreDescribedByWhatTheyConsistOf) {
  const ColorRamp fixed = ColorRamp::Fixed({kGreen, kBlue});
  const ColorRamp lightening = ColorRamp::Algorithmic(kPurple, carto::kWhite);
  // Each case holds a ramp with its expected kind, number of colors, base and second color. A
  // multipart ramp of fixed parts adds them up (0 + 2 + 2 = 4) and takes its base from the first
  // part that has a color. One that blends has no count, hence -1. Black to (200, 100, 50) gives
  // the middle, (100, 50, 25), as its base, whereas a ramp that runs to white gives white, with
  // its other end as the second color.
  const std::tuple<ColorRamp, RampKind, int, Color, Color> cases[] = {
      {{}, RampKind::kEmpty, -1, {}, {}},
      {ColorRamp::Fixed({}), RampKind::kEmpty, 0, kNeutralGray, {}},
      {ColorRamp::Multipart({ColorRamp::Fixed({}), fixed, fixed}, {}), RampKind::kFixed, 4, kGreen, {}},
      {ColorRamp::Multipart({fixed, lightening}, {}), RampKind::kMixed, -1, kNeutralGray, {}},
      {ColorRamp::Multipart({lightening}, {}), RampKind::kAlgorithmic, -1, carto::kWhite, kPurple},
      {ColorRamp::Algorithmic({0, 0, 0}, {200, 100, 50}), RampKind::kAlgorithmic, -1, {100, 50, 25}, {}},
  };
  for (const auto& [ramp, kind, count, base, second] : cases) {
    const RampDescription found = AnalyzeColorRamp(ramp);
    EXPECT_EQ(std::tie(found.kind, found.color_count, found.base, found.second), std::tie(kind, count, base, second));
  }
  EXPECT_EQ(GetContrastTextColor({255, 255, 0}), carto::kBlack);
  EXPECT_EQ(GetContrastTextColor({0, 0, 255}), carto::kWhite);
}

TEST(Symbols, AreStackedAndShapedByType) {
  const carto::Symbol zone = CreateBarrierTypeSymbol(GeometryType::kPolygon, BarrierType::kScaledCost);
  ASSERT_EQ(zone.layers.size(), 3u);
  EXPECT_THAT(zone.layers[0].Stroke()->dashes, ElementsAre(5, 5));
  EXPECT_EQ(zone.layers[1].Stroke()->width, 3);
  EXPECT_EQ(zone.layers[2].Fill()->color, (Color{227, 26, 28, 20}));
  // A point barrier has no scaled cost, and the error has to say so.
  EXPECT_EQ(
      test::OutcomeOf([] { CreateBarrierTypeSymbol(GeometryType::kPoint, BarrierType::kScaledCost); }).description,
      "Invalid barrier type for point barrier symbol.");
  // A competitor stays gray although blue is passed in, and so do the depots below, even in the
  // mode by route.
  EXPECT_EQ(GetSymbolColor(CreateFacilityTypeSymbol(FacilityType::kCompetitor, kBlue)), kNeutralGray);
  EXPECT_EQ(GetSymbolColor(CreateClassSymbolReference(SolverKind::kVRP, kDepots, SymbologyMode::kByRoute, kBlue)),
            kNeutralGray);

  const Ref<Geometry> star = MakeStarGeometry(12);
  // Five tips, five inner corners and the first point again to close the ring.
  ASSERT_EQ(star->VertexCount(), 11u);
  // The tips lie at 6, half the size, and the inner corners at 6 x 0.381966 = 2.2918 from the
  // center. The first inner corner is at 54 degrees, which gives 1.3471 and 1.8541.
  EXPECT_NEAR(star->Vertices()[1].x, 1.3471, 1e-4);
  EXPECT_NEAR(star->Vertices()[1].y, 1.8541, 1e-4);

  std::vector<carto::SymbolLayer> strokes = {{carto::SolidStroke{.width = 1}}, {carto::SolidStroke{.width = 2}}};
  // The widest stroke, 2, becomes 3, and the other grows by the same factor of 1.5, so their
  // proportion is kept.
  ScaleStrokeWidths(strokes, 3, kBlue);
  EXPECT_EQ(strokes[0].Stroke()->width, 1.5);
  EXPECT_EQ(strokes[1].Stroke()->color, kBlue);
}

TEST(LabelClasses, OfTheAnalysisReplaceTheirOldSelvesAmongTheUsers) {
  const LabelClasses existing = {
      {.name = L"A"}, {.name = L"Violated Constraint"}, {.name = L"Sequence"}, {.name = L"A"}, {}};
  // Only names that the analysis itself gives out are collected, so A is left to the user.
  const std::vector<std::wstring> names = GetPresentAnalysisLabelClassNames({{kOrders, existing}});
  const LabelClasses merged = MergeLabelClasses(existing, CreateClassLabelClasses(kStops), names);
  // The new Sequence stands where the analysis's classes were, Violated Constraint goes because
  // stops do not have it, and the second A is dropped as a duplicate. The class without a name
  // stays.
  EXPECT_THAT(Each(merged, &carto::LabelClass::name), ElementsAre(L"A", L"Sequence", L""));
  // The old class had no expression, so this one proves that it was replaced and not merely kept.
  EXPECT_EQ(merged[1].expression, L"$feature.Sequence");
  // With no older class to replace, the new ones follow the user's own.
  EXPECT_THAT(
      Each(MergeLabelClasses({{.name = L"A"}}, CreateClassLabelClasses(kBreaks), names), &carto::LabelClass::name),
      ElementsAre(L"A", L"Sequence", L"Violated Constraint"));
}

}  // namespace
}  // namespace kovu
