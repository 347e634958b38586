/*
 * Derives dissolve rules from small network descriptions and checks which comparator each field
 * ends up with. Network() wraps the attributes of a test in a fixed template and parses it,
 * DissolveRuleSet::Build() turns the schema into comparators and warnings, and Describe() flattens
 * the comparators into strings that can be compared as a list. The order of the rules is part of
 * what is tested, since several checks pick a rule by its index. Networks that cannot be expressed
 * as rules must end in an HrException, while doubtful ones still build and leave a warning.
 */
#include "travexor/netdata/dissolve/rule_set.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/network/template/network_template.h"
#include "travexor/netdata/dissolve/messages.h"
#include "travexor/netdata/dissolve/summation_comparators.h"

namespace kovu {
namespace {

/// A network of one edge source Streets whose attributes are given as template text.
NetworkSchema Network(std::string_view attributes, std::string_view source_extra = "") {
  // The fixed parts bring fields of their own: the street name base Name and the elevation fields
  // F_ELEV and T_ELEV. They yield the first two rules, so the rules for the attributes of a test
  // begin at index 2.
  const std::string xml = std::string(R"(<NetworkDataset name="Streets_ND" elevation="fields"><Sources>)") +
                          R"(<EdgeSource name="Streets" connectivity="endpoints" fromElevation="F_ELEV" )" +
                          R"(toElevation="T_ELEV"/></Sources><Attributes>)" + std::string(attributes) +
                          R"(</Attributes><Directions><Source name="Streets"><StreetName base="Name"/>)" +
                          std::string(source_extra) + "</Source></Directions></NetworkDataset>";
  return ReadNetworkTemplate(xml);
}

/// The rules as "Class(Field,Field)", in order.
std::vector<std::wstring> Describe(const DissolveRuleSet& rules) {
  // Class name and fields together show both the kind of rule and the order of a directed pair, so
  // swapping the along and against fields would fail a comparison.
  std::vector<std::wstring> described;
  for (const auto& comparator : rules.comparators) {
    described.push_back(std::wstring(comparator->ClassName()) + L"(" + Join(comparator->FieldNames(), L",") + L")");
  }
  return described;
}

// Each field gets a single rule, however many attributes read it. Oneway is claimed by the first
// restriction, and Oneway2 adds neither a rule nor a warning. TimeZone is a constant that reads no
// field, so it adds nothing. The cost Minutes is declared first, but its rule comes after those of
// the restriction and the descriptor.
TEST(DissolveRuleSet, TheStreetTemplateGetsARuleForEachFieldThatItReads) {
  const DissolveRuleSet rules = DissolveRuleSet::Build(Network(R"(
      <Cost name="Minutes" units="Minutes"><Field source="Streets">!Minutes!</Field></Cost>
      <Restriction name="Oneway" usage="PROHIBITED">
        <Field source="Streets" direction="along">!Oneway! == "TF"</Field>
        <Field source="Streets" direction="against">!Oneway! == "FT"</Field>
      </Restriction>
      <Restriction name="Oneway2" usage="PROHIBITED">
        <Field source="Streets" direction="along">!Oneway! in ("TF", "N")</Field>
        <Field source="Streets" direction="against">!Oneway! in ("FT", "N")</Field>
      </Restriction>
      <Descriptor name="MaxHeight" type="double" units="Meters">
        <Field source="Streets">99 if !MaxHeight! is None else !MaxHeight!</Field>
      </Descriptor>
      <Descriptor name="TimeZone" type="integer"><Constant default="edge">1</Constant></Descriptor>
      <Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost>)"));
  EXPECT_EQ(Describe(rules), (std::vector<std::wstring>{
                                 L"UndirectedDuplicationComparator(Name)",
                                 L"DirectedEndpointDuplicationComparator(F_ELEV,T_ELEV)",
                                 L"DirectedParsedValueComparator(Oneway)",
                                 L"UndirectedDuplicationComparator(MaxHeight)",
                                 L"UndirectedSummationComparator(Minutes)",
                                 L"UndirectedSummationComparator(Shape)",
                             }));
  // One warning for the first one-way restriction; the second finds its field taken.
  ASSERT_EQ(rules.warnings.size(), 1u);
  EXPECT_EQ(rules.warnings[0].id, 4519);
  // Index 4 is the rule for Minutes in the list above. The cast reaches the limits that Describe()
  // does not show, and the assertion ends the test before a null pointer could be used.
  const auto* minutes = dynamic_cast<const SummationComparator*>(rules.comparators[4].get());
  ASSERT_NE(minutes, nullptr);
  EXPECT_DOUBLE_EQ(minutes->MaxError(), 0.25);
  EXPECT_DOUBLE_EQ(minutes->ToleranceRatio(), 1.1);
}

TEST(DissolveRuleSet, DirectedFieldsAndTheirConflicts) {
  const DissolveRuleSet rules = DissolveRuleSet::Build(Network(R"(
      <Cost name="Minutes" units="Minutes">
        <Field source="Streets" direction="along">!FT_Minutes!</Field>
        <Field source="Streets" direction="against">!TF_Minutes!</Field>
      </Cost>
      <Descriptor name="Lanes" type="integer">
        <Field source="Streets" direction="along">!FT_Lanes!</Field>
        <Field source="Streets" direction="against">!TF_Lanes!</Field>
      </Descriptor>)"));
  // Fields read separately for the two directions form one directed rule, with the along field
  // first. The cost is summed and the descriptor duplicated, and again the cost comes last
  // although it is declared first.
  EXPECT_EQ(Describe(rules).back(), L"DirectedSummationComparator(FT_Minutes,TF_Minutes)");
  EXPECT_EQ(Describe(rules)[2], L"DirectedDuplicationComparator(FT_Lanes,TF_Lanes)");

  // A descriptor took FT_Minutes alone; the cost then cannot sum the pair.
  EXPECT_THROW(DissolveRuleSet::Build(Network(R"(
      <Descriptor name="Speed" type="double"><Field source="Streets">!FT_Minutes!</Field></Descriptor>
      <Cost name="Minutes" units="Minutes">
        <Field source="Streets" direction="along">!FT_Minutes!</Field>
        <Field source="Streets" direction="against">!TF_Minutes!</Field>
      </Cost>)")),
               HrException);
}

// Three ways in which an expression fits no rule: a cost that multiplies two fields, a descriptor
// that reads two fields along but one against, and a descriptor that reads two fields each way but
// not the same two. The message has to carry the name of the attribute.
TEST(DissolveRuleSet, RefusalsNameTheAttribute) {
  struct Case {
    const char* attributes;
    std::wstring message;
  };
  const Case cases[] = {
      {R"(<Cost name="Mixed" units="Minutes"><Field source="Streets">!A! * !B!</Field></Cost>)",
       Message::DissolveTooManyFields(L"Mixed")},
      {R"(<Descriptor name="Uneven" type="double">
            <Field source="Streets" direction="along">!A! + !B!</Field>
            <Field source="Streets" direction="against">!C!</Field></Descriptor>)",
       Message::DissolveFieldCountsDiffer(L"Uneven")},
      {R"(<Descriptor name="Pairs" type="double">
            <Field source="Streets" direction="along">!A! + !B!</Field>
            <Field source="Streets" direction="against">!C! + !D!</Field></Descriptor>)",
       Message::DissolveFieldsDiffer(L"Pairs")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // EXPECT_THROW would check the type alone; catching the exception here allows its text to be
    // compared. ADD_FAILURE is reached only if Build() returns, so a network that is accepted by
    // mistake does not pass silently.
    try {
      DissolveRuleSet::Build(Network(c.attributes));
      ADD_FAILURE() << "no refusal";
    } catch (const HrException& error) {
      EXPECT_EQ(error.GetErrorDescription(), c.message);
    }
  }
}

// Meters is the value in both branches and is summed, while RoadClass only chooses the branch and
// has to be kept as it is. Adding up works only for equal classes: 100 of class 4 and 100 of class
// 3 weigh 150 + 100 = 250, but a single edge of 200 would weigh 300 or 200.
TEST(DissolveRuleSet, AConditionalCostSumsItsMeasureAndKeepsItsSelector) {
  const DissolveRuleSet rules = DissolveRuleSet::Build(Network(R"(
      <Cost name="Weighted" units="Meters">
        <Field source="Streets">!Meters! * 1.5 if !RoadClass! == 4 else !Meters!</Field>
      </Cost>)"));
  EXPECT_EQ(Describe(rules), (std::vector<std::wstring>{
                                 L"UndirectedDuplicationComparator(Name)",
                                 L"DirectedEndpointDuplicationComparator(F_ELEV,T_ELEV)",
                                 L"UndirectedSummationComparator(Meters)",
                                 L"UndirectedDuplicationComparator(RoadClass)",
                             }));
}

// Both directions read SpeedCat but scale it differently: a value of 3 means 30 along and 60
// against. One undirected rule is still made for the field, so the warning is the only sign that
// reversing an edge would exchange the two results.
TEST(DissolveRuleSet, DifferingLogicOverOneFieldIsAWarning) {
  const DissolveRuleSet rules = DissolveRuleSet::Build(Network(R"(
      <Descriptor name="Speed" type="double">
        <Field source="Streets" direction="along">!SpeedCat! * 10</Field>
        <Field source="Streets" direction="against">!SpeedCat! * 20</Field>
      </Descriptor>)"));
  ASSERT_EQ(rules.warnings.size(), 1u);
  EXPECT_EQ(rules.warnings[0].id, 4456);
  // Only the field name is looked for, which leaves the rest of the wording free to change.
  EXPECT_NE(rules.warnings[0].text.find(L"SpeedCat"), std::wstring::npos);
  EXPECT_EQ(Describe(rules).back(), L"UndirectedDuplicationComparator(SpeedCat)");
}

// A field in one direction and a constant in the other cannot share a rule. A constant on its own
// is accepted, as TimeZone shows in the street template.
TEST(DissolveRuleSet, MixedEvaluatorKindsAreRefused) {
  EXPECT_THROW(DissolveRuleSet::Build(Network(R"(
      <Descriptor name="Odd" type="double">
        <Field source="Streets" direction="along">!A!</Field>
        <Constant source="Streets" direction="against">1</Constant>
      </Descriptor>)")),
               HrException);
}

}  // namespace
}  // namespace kovu
