/*
 * Checks the arrays that hold one kind of element each: which document versions can store them,
 * the type name they carry in XML, whether they survive a round trip, and that they refuse other
 * objects. The arrays stay empty throughout, so the answers come from the array's own type and not
 * from its contents.
 */
#include "travexor/server/value_arrays.h"

#include <gtest/gtest.h>

#include "platform/framework/object_stream.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

TEST(ServerValueArrays, DocumentsOlderThanTheirElementsCannotHoldThem) {
  const Ref<IDocumentVersionSupport> full = Make<RZStreetDirectionsArray>();
  const Ref<IDocumentVersionSupport> compact = Make<RZCompactStreetDirectionsArray>();
  EXPECT_FALSE(full->IsSupportedAtVersion(1));
  EXPECT_TRUE(full->IsSupportedAtVersion(2));
  EXPECT_FALSE(compact->IsSupportedAtVersion(2));
  EXPECT_TRUE(compact->IsSupportedAtVersion(3));
  EXPECT_EQ(As<IXMLVersionSupport>(compact)->MinNamespaceSupported(), c_xml_ns_kovu_93);
}

TEST(ServerValueArrays, EachKnowsItsElementAndTheOldestDocumentThatHoldsIt) {
  struct Case {
    Ref<IUnknown> array;
    std::wstring_view xml_type;
    DocumentVersion oldest;
  };
  const Case cases[] = {
      {Make<RZServerNetworkSourceArray>(), L"ArrayOfRZServerNetworkSource", 2},
      {Make<RZServerNetworkAttributeArray>(), L"ArrayOfRZServerNetworkAttribute", 2},
      {Make<RZServerTravelModeArray>(), L"ArrayOfRZServerTravelMode", 6},
      {Make<RZClassCandidateFieldMapArray>(), L"ArrayOfRZClassCandidateFieldMap", 2},
      {Make<RZCandidateFieldMapArray>(), L"ArrayOfRZCandidateFieldMap", 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.xml_type.begin(), test.xml_type.end()));
    const auto versions = Require<IDocumentVersionSupport>(test.array);
    // Checking the version just below as well pins the limit exactly: travel modes are refused at
    // 5 and accepted at 6.
    EXPECT_FALSE(versions->IsSupportedAtVersion(test.oldest - 1));
    EXPECT_TRUE(versions->IsSupportedAtVersion(test.oldest));
    const XmlDocument document = ObjectToXml(test.array);
    EXPECT_EQ(XMLSerializeData(document.Root(), kCurrentDocumentVersion).TypeName(), test.xml_type);
    // Comparing the saved bytes shows a loss in the round trip without a comparison of the arrays
    // themselves.
    EXPECT_EQ(SaveObject(LoadObject(SaveObject(test.array))), SaveObject(test.array));
    // An object of another kind is no element.
    EXPECT_FAILS(E_NOINTERFACE, Require<IXMLObjectArrayImpl>(test.array)->AddObject(Make<RZStreetDirectionsArray>()));
  }
}

TEST(ServerValueArrays, AnEmptyArrayIsTypedInXmlAndRoundTrips) {
  const auto array = Make<RZCompactStreetDirectionsArray>();
  const XmlDocument document = ObjectToXml(array);
  EXPECT_EQ(XMLSerializeData(document.Root(), kCurrentDocumentVersion).TypeName(), L"ArrayOfRZCompactStreetDirections");
  const Ref<IUnknown> read = ObjectFromXml(document);
  // With no element to tell the kind, the type name in the XML has to lead the reader to the right
  // array.
  EXPECT_TRUE(Is<RZCompactStreetDirectionsArray>(read));
  EXPECT_EQ(SaveObject(LoadObject(SaveObject(array))), SaveObject(array));
}

TEST(ServerValueArrays, RefuseWhatIsNotTheirElement) {
  const auto array = Make<RZStreetDirectionsArray>();
  EXPECT_FAILS(E_NOINTERFACE, array->AddObject(Make<RZCompactStreetDirectionsArray>()));
  // Index 1 lies past the end of the empty array and the object is null; the refused call must
  // leave the count at 0.
  EXPECT_FAILS(E_INVALIDARG, array->Insert(1, nullptr));
  EXPECT_EQ(Get(array, &IRZStreetDirectionsArray::get_Count), 0);
}

}  // namespace
}  // namespace kovu
