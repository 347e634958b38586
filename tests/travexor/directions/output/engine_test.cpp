#include <gmock/gmock.h>

#include "tests/support/basics/failures.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {
namespace {

class DirectionsEngine : public testing::Test {
 protected:
  HRESULT Generate(ObjectArray* rows = nullptr, TrackCancel* cancel = nullptr) {
    return engine_->GenerateContextDirections(rows, routes_.context(), cancel, output_, routes_.messages);
  }

  Ref<IRZDirectionsEngine> engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  Ref<IRZDirectionsOutput> output_ = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  test::DescribedRoutes routes_{test::Streets("A---B---C").Build(), "AB", "BC"};
};

TEST_F(DirectionsEngine, FallsBackToTheInterfaceLanguage) {
  const std::wstring fallback = Get(engine_, &IRZDirectionsEngine::get_DefaultLanguage);
  EXPECT_THAT(Get(engine_, &IRZDirectionsEngine::get_SupportedLanguages)->Items(), testing::Contains(fallback));
  EXPECT_EQ(Get(engine_, &IRZDirectionsEngine::BestLanguageMatch, L"EN_gb"), fallback);
  EXPECT_EQ(Get(engine_, &IRZDirectionsEngine::BestLanguageMatch, L"tlh"), fallback);
}

TEST_F(DirectionsEngine, DescribesTheFieldMappings) {
  const auto fields = Get(engine_, &IRZDirectionsEngine::get_FieldMappingDescriptors)
                          ->ElementsWithInterface<IDirectionsFieldMappingDescriptor>();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(Get(fields[0], &IDirectionsFieldMappingDescriptor::get_DisplayName, EdgeDirection::kAgainst),
            L"Level (To)");
  EXPECT_TRUE(Get(fields[1], &IDirectionsFieldMappingDescriptor::get_IsFromToPair));
  EXPECT_FALSE(Get(fields[2], &IDirectionsFieldMappingDescriptor::get_IsFromToPair));
}

TEST_F(DirectionsEngine, RefusesWhatItCannotRun) {
  EXPECT_EQ(engine_->GenerateContextDirections(nullptr, routes_.context(), nullptr, output_, nullptr), E_INVALIDARG);
  const auto cancel = Make<TrackCancel>();
  cancel->Cancel();
  EXPECT_EQ(Generate(nullptr, cancel), E_ABORT);
  EXPECT_EQ(Generate(Make<ObjectArray>()), MakeHResult(0x80045026));
  ASSERT_OK(output_->putref_DirectionLinesJsonWriter(Make<JsonWriter>()));
  EXPECT_EQ(Generate(), E_UNEXPECTED);
}

TEST_F(DirectionsEngine, ReportsMetricsWhenTheOverrideIsOne) {
  for (const auto& [value, count] : {std::pair(Variant(true), 0u), std::pair(Variant(L"1"), 1u)}) {
    ASSERT_OK(Require<IRZSolverOverrides>(routes_.solver())
                  ->put_SolverOverrides(PropertySet::Of({{L"ReturnPerformanceMetrics", value}})));
    ASSERT_OK(Generate());
    ASSERT_EQ(routes_.messages->size(), count);
  }
  const GPMessage metrics = routes_.messages->All()[0];
  EXPECT_EQ(metrics.code, 30348);
  EXPECT_EQ(Json::Parse(metrics.text)[L"Component"].AsString(), L"RZDirectionsEngine");
}

}  // namespace
}  // namespace kovu::DirectionsX
