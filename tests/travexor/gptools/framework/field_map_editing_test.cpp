/*
 * Covers field maps from three sides: their text, stream and XML forms, the XML that describes
 * them to an editor, and the helper that builds and edits them. A map's text has one row for each
 * property, giving the property, the mapped field and the default value, with # where there is
 * none. The fixture's input fields are chosen so that some match a property by name and others do
 * not fit it.
 */
#include "platform/framework/arrays.h"
#include "platform/framework/object_stream.h"
#include "tests/travexor/gptools/framework/route_layer_fixture.h"
#include "travexor/gptools/framework/field_map_type.h"
#include "travexor/gptools/helpers/field_mappings_helper.h"

namespace kovu {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using Item = IRZClassFieldMapItemHelperImpl;
using Mappings = RZClassFieldMappingsHelper;

class FieldMaps : public test::RouteLayerFixture {
 protected:
  // NAME matches the property Name in all but case, Sequence has a property's name but a type that
  // gives no number, and Weight is mapped only once the input's own fields are added.
  Ref<Fields> input_ = Make<Fields>(std::vector<Field>{MakeIdField(),
                                                       {L"NAME", FieldType::kString},
                                                       {L"Weight", FieldType::kDouble},
                                                       {L"Sequence", FieldType::kBlob},
                                                       MakeShapeField({GeometryType::kPolygon})});
  const Ref<RZClassFieldMapType> type_ = Make<RZClassFieldMapType>();
};

TEST_F(FieldMaps, SurviveTheirTextStreamAndXmlForms) {
  // The quotes keep the semicolon and spaces of the default value from ending the row or the
  // column, so the default reads back as Van 1; late.
  const std::wstring text = L"Name NAME #;RouteName # 'Van 1; late';CurbApproach # 2";
  const gp::Parameter map = Given({L"field_mappings", {}, type_}, text);
  EXPECT_EQ(map.Text(), text);
  // The first copy comes from the stream and the second from XML that has been written out as text
  // and parsed again, so escaping is tested too.
  for (const Ref<IUnknown>& copy :
       {LoadObject(SaveObject(map.value)), ObjectFromXml(XmlDocument::Parse(ObjectToXml(map.value).ToString()))}) {
    EXPECT_TRUE(Require<IClone>(copy)->IsEqual(As<IClone>(map.value)));
    EXPECT_EQ(Get(Require<IRZClassFieldMap>(copy), &IRZClassFieldMap::get_DefaultValue, L"RouteName"), L"Van 1; late");
  }
}

TEST_F(FieldMaps, AreDescribedToTheirEditor) {
  const auto input = gp::DescribeTable(*data_->CreateTable({L"Parcels", input_->List()}), data_->Path() + L"/Parcels");
  const auto map = Given({L"field_mappings", {}, type_}, L"RouteName # <A&B>;CurbApproach # 2").value;
  const auto describe = [&](const wchar_t* sublayer) {
    return type_->DescribeControl(
        *map, {input, LayerValue(), Given({L"sub_layer", {}, gp::StringType()}, sublayer).value}, environment_);
  };
  const std::wstring xml = describe(L"stops").value();
  const XmlDocument document = XmlDocument::Parse(xml);
  const auto at = [&](const std::wstring& path, const wchar_t* attribute) {
    const XmlNode node = document.Root().SelectFirst(path);
    return node ? node.Attribute(attribute).value() : L"absent";
  };
  EXPECT_EQ(at(L"location_fields/location", L"set_check"), L"1") << "Polygons cannot be located as stops.";
  EXPECT_EQ(at(L"fields/regular_fields/field[@prop_name='Name']", L"mapped_field"), L"Name");
  EXPECT_EQ(at(L"fields/regular_fields/field[@prop_name='RouteName']", L"default_val"), L"<A&B>");
  // The default is shown as the domain's text for code 2, not as the number.
  EXPECT_EQ(at(L"fields/regular_fields/field[@prop_name='CurbApproach']", L"default_val"),
            at(L"fields/defaults_domain/field[@name='CurbApproach']/default[@code='2']", L"value"));
  EXPECT_EQ(at(L"fields/location_fields/field[@prop_name='PosAlong']", L"type"), L"Double");
  // This looks at the raw text, so the line breaks and indents count. NAME is a string field and
  // is still offered as a date.
  EXPECT_THAT(xml, HasSubstr(L"  <date>\n<fieldName>NAME</fieldName>\n  </date>\n"));
  EXPECT_THAT(xml, Not(HasSubstr(L"ArriveCurbApproach")));
  EXPECT_THAT(describe(L"Routes").value(), HasSubstr(L"show_window=\"hide\""));
  // This sublayer gets no description at all, whereas Routes gets one that hides the window.
  EXPECT_EQ(describe(L"Depots"), std::nullopt);
}

TEST_F(FieldMaps, AreBuiltAndEditedFieldByField) {
  const auto helper = Make<Mappings>();
  EXPECT_THAT(*Get(helper, &Mappings::GetClassNames, layer_, L"input", L"LOCATION", kAnyShapeType), SizeIs(4));
  EXPECT_THAT(*Get(helper, &Mappings::GetClassNames, layer_, L"ANY", L"ANY", GeometryType::kPoint), SizeIs(2));
  EXPECT_EQ(helper->BuildClassMappings(layer_, L"Routes", false, input_), E_INVALIDARG);
  ASSERT_OK(helper->BuildClassMappings(layer_, L"Stops", false, input_));
  EXPECT_THAT(*Get(helper, &Mappings::GetFieldNames), Not(Contains(L"SourceID")));
  // The item is looked up anew on each call, so the same lambda serves after the mappings are
  // rebuilt below.
  const auto item = [&](const wchar_t* field) { return Get(helper, &Mappings::GetItem, field); };
  // The lookup ignores case: name finds Name, which was matched to NAME.
  EXPECT_EQ(Get(item(L"name"), &Item::GetMappingText), L"Name NAME #");
  EXPECT_TRUE(Get(item(L"Sequence"), &Item::get_IsDefault)) << "A blob supplies no number.";
  EXPECT_EQ(item(L"CurbApproach")->put_Value(L"abc"), DISP_E_TYPEMISMATCH);
  EXPECT_OK(item(L"CurbApproach")->put_Value(L"2"));
  // The text 2 was converted on the way in, so the map holds a number. For the same reason abc was
  // refused.
  EXPECT_EQ(Get(Get(helper, &Mappings::GetFieldMap), &IRZClassFieldMap::get_DefaultValue, L"CurbApproach"), 2);
  EXPECT_OK(item(L"CurbApproach")->ResetValue());
  EXPECT_EQ(Get(item(L"CurbApproach"), &Item::GetMappingText), L"CurbApproach # #");

  const auto extra = Make<Fields>(std::vector<Field>{{L"Colour", FieldType::kString}});
  // Shows that the property exists before the rebuild, or its absence afterwards would prove
  // nothing.
  ASSERT_NE(item(L"Attr_Minutes"), nullptr);
  ASSERT_OK(helper->BuildMappings(layer_->FindClassTable(L"Stops"), {true, input_, extra}));
  EXPECT_EQ(item(L"Attr_Minutes"), nullptr);
  // Colour comes from the extra fields and Weight from the input. SourceID is in neither list and
  // is still mapped to its own name.
  for (const wchar_t* field : {L"Colour", L"Weight", L"SourceID"})
    EXPECT_EQ(Get(item(field), &Item::get_MappedFieldName), field);
}

}  // namespace
}  // namespace kovu
