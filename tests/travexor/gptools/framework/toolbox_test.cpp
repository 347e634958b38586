/*
 * Checks how tools and data types are found by name through their factories, and how hierarchy
 * settings turn text into two bounds. Each listed tool is created and run without input to see
 * that it fails by asking for a value. The settings are then written and read back in two formats,
 * which must not alter what they kept.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/class_registry.h"
#include "platform/framework/object_stream.h"
#include "platform/geoprocessing/factories.h"
#include "tests/support/basics/failures.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/gptools/framework/hierarchy_settings.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {
namespace {

TEST(Toolbox, EveryToolItListsCanBeCreatedAndRefusesToRunOnNothing) {
  const auto toolbox = Create<gp::IGPFunctionFactory>(CLSID_GPRZFunctionFactory);
  // Without this lower bound, an empty list would let the loop pass having checked nothing.
  EXPECT_GE(toolbox->GetFunctionNames().size(), 6);
  for (const gp::GPName& name : toolbox->GetFunctionNames()) {
    // Lower case shows that the lookup ignores case. The class number then proves that the name
    // led to the right tool.
    const Ref<gp::Tool> tool = toolbox->GetFunction(ToLower(name.name));
    EXPECT_EQ(ClassOf(tool)->id, name.class_id);
    gp::Environment environment;
    const test::ToolOutcome outcome = test::RunTool(*tool, {}, environment);
    EXPECT_FALSE(outcome.succeeded);
    // A tool whose first inputs are tables with a schema of their own names the first value that it still lacks.
    EXPECT_TRUE(std::ranges::any_of(outcome.parameters, [](const auto& parameter) {
      return parameter.message.code == gp::msg::kValueRequired;
    })) << ToUtf8(name.name);
  }
  EXPECT_FAILS(E_FAIL, toolbox->GetFunction(L"Make"));
}

TEST(Toolbox, EachDataTypeFactoryKeepsItsOwnTypes) {
  const auto factory = Create<gp::IGPDataTypeFactory>(CLSID_GPRZDataTypeFactory);
  EXPECT_EQ(factory->GetDataType(L"gprzhierarchysettings"), factory->GetDataType(L"GPRZHierarchySettings"));
  // This type belongs to the other factory, which knows it in the next check. The first must fail
  // and not pass the request on.
  EXPECT_FAILS(E_FAIL, factory->GetDataType(L"RZClassFieldMap"));
  EXPECT_EQ(Create<gp::IGPDataTypeFactory>(CLSID_RZDataTypeFactory)->GetDataTypeName(L"RZClassFieldMap").class_id,
            CLSID_RZClassFieldMapType);
}

TEST(HierarchySettings, ReadTheirTextAndSayWhatIsWrongWithIt) {
  // An unreadable part falls back to its default of 1 or 2, so "x 5" keeps "1 5" and "0 x" keeps
  // "0 2". Readable numbers are kept even when refused, as "7 3" is. The second must be greater
  // than the first, so "5 5" fails too, and for "-1 -4" that complaint, 30032, comes before the
  // one about negative numbers, 30039.
  const std::tuple<std::wstring, int32_t, std::wstring> cases[] = {
      {L"3 7", 0, L"3 7"},     {L"", 0, L"1 2"},        {L"7 3", 30032, L"7 3"},   {L"x 5", 30038, L"1 5"},
      {L" 5", 30037, L"1 5"},  {L"0 x", 30038, L"0 2"}, {L"-1 4", 30039, L"-1 4"}, {L"-1 -4", 30032, L"-1 -4"},
      {L"5 5", 30032, L"5 5"},
  };
  for (const auto& [text, number, kept] : cases) {
    const auto settings = Make<GPRZHierarchySettings>();
    EXPECT_EQ(settings->SetAsText(text).code, number) << ToUtf8(text);
    EXPECT_EQ(settings->GetAsText(), kept);
    // Both round trips run for refused texts too: saving must keep "7 3" as it is and not repair
    // it.
    EXPECT_EQ(Require<gp::Value>(LoadObject(SaveObject(settings)))->GetAsText(), kept);
    EXPECT_EQ(Require<gp::Value>(ObjectFromXml(ObjectToXml(settings)))->GetAsText(), kept);
  }
}

}  // namespace
}  // namespace kovu
