// The sources of a routing service's network, as the search query of a layer on that service offers them.

#include <gtest/gtest.h>

#include "platform/geoprocessing/data_values.h"
#include "platform/store/fields.h"
#include "travexor/gptools/framework/agent_tables.h"
#include "travexor/gptools/helpers/service_network_description.h"

namespace kovu::test {
namespace {

Ref<ServiceNetworkDescription> ServiceWithSources() {
  const auto service = Make<ServiceNetworkDescription>();
  service->service_url = L"https://example.test/server/rest/services/Routing/NetworkAnalysis/GPServer";
  const auto add = [&](std::wstring name, std::wstring schema) {
    NetworkSource source{.id = static_cast<int32_t>(service->schema().sources.size()) + 1, .name = std::move(name)};
    if (!schema.empty()) source.properties.emplace_back(L"schema", std::move(schema));
    service->schema().sources.push_back(std::move(source));
  };
  add(L"Streets",
      LR"({"geometryType": "Polyline",
                       "fields": [{"name": "ObjectID", "type": "OID"}, {"name": "FullName", "type": "String"}]})");
  add(L"Tolls", LR"({"fields": [{"name": "ObjectID", "type": "OID"}, {"name": "Price", "type": "Double"}]})");
  add(L"Ferries", L"");
  add(L"Broken", L"not json");
  return service;
}

TEST(ServiceSourceTableElement, DescribesOnlyTheSourcesWhoseSchemaHasAShape) {
  const Ref<ServiceNetworkDescription> service = ServiceWithSources();
  const Ref<gp::DataValue> streets = MakeServiceSourceTableElement(L"Streets", *service);
  ASSERT_TRUE(streets);
  // The service's address and the source's name, with what a table name cannot hold left out.
  EXPECT_EQ(streets->CatalogPath(), L"httpsexampletestserverrestservicesRoutingNetworkAnalysisGPServerStreets");
  ASSERT_TRUE(streets->GetFields());
  EXPECT_GE(streets->GetFields()->Find(L"FullName"), 0);
  EXPECT_TRUE(streets->GetFields()->GetGeometryDef());
  for (const wchar_t* without : {L"Tolls", L"Ferries", L"Broken", L"Nowhere"}) {
    SCOPED_TRACE(without);
    EXPECT_FALSE(MakeServiceSourceTableElement(without, *service));
  }
  // A network of stored data has its sources' own tables.
  const auto stored = Make<NetworkDescription>();
  stored->schema().sources = service->schema().sources;
  EXPECT_FALSE(MakeServiceSourceTableElement(L"Streets", *stored));
}

}  // namespace
}  // namespace kovu::test
