/*
 * Sends a record set of 41 fields from JSON into a table and back, then checks the values, the
 * field list and a chosen subset of fields.
 */
#include <gtest/gtest.h>

#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/store/table.h"

namespace kovu::gp {
namespace {

TEST(RecordSetJson, ManyFieldsAreReadByNameAndWrittenInTheirOrder) {
  // More fields than a table finds by searching them all; the attributes come in another order and spelling.
  constexpr int kFields = 40;
  Json fields = Json::Array();
  fields.Add(Json::Object().Set(L"name", L"ObjectID").Set(L"type", L"OID"));
  Json attributes = Json::Object();
  Json expected = Json::Object().Set(L"ObjectID", 7);
  for (int field = 0; field < kFields; ++field) {
    fields.Add(Json::Object().Set(L"name", Format(L"f{}", field)).Set(L"type", L"Integer"));
    expected.Set(Format(L"f{}", field), 100 + field);
  }
  for (int field = kFields - 1; field >= 0; --field) attributes.Set(Format(L"F{}", field), 100 + field);
  // No field is called unknown, and expected leaves it out: an attribute without a field is
  // dropped without an error.
  attributes.Set(L"unknown", 1).Set(L"ObjectID", 7);
  Json record_set = Json::Object().Set(L"fields", fields);
  record_set.Member(L"features").Add(Json::Object().Set(L"attributes", attributes));
  const Ref<Table> table = RecordSetFromJson(record_set);

  const Json all = RecordSetToJson(*table);
  EXPECT_EQ(all[L"features"][0][L"attributes"], expected);
  EXPECT_EQ(all[L"fields"], fields);
  // Names match whatever their case and spaces around them are ignored. f2 and F2 are one field
  // and give one attribute, 100 + 2 = 102, while a name that matches no field adds nothing.
  const Json some = RecordSetToJson(*table, {.fields = L"f2, objectid,F2 ,f31, nothing"});
  EXPECT_EQ(some[L"features"][0][L"attributes"], Json::Object().Set(L"f2", 102).Set(L"ObjectID", 7).Set(L"f31", 131));
}

}  // namespace
}  // namespace kovu::gp
