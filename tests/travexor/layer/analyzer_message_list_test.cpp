/*
 * Checks that a message list passes on only findings with a registered code, and none twice.
 */
#include "travexor/layer/analyzer_message_list.h"

namespace kovu {
namespace {

TEST(AnalyzerMessageList, ReportsEachRequestedFindingOnce) {
  const auto sink = Make<carto::AnalyzerMessages>();
  sink->items.push_back({.code = 7, .text = L"Known"});
  AnalyzerMessageList list(sink, L"Service", {});
  list.RegisterCode(7, 2, 1);
  // Registering a code again changes nothing: the finding below keeps level 2 and kind 1.
  list.RegisterCode(7, 0, 0);
  list.ReportMessage(8, L"Not asked for");
  // Known is already in the sink and the second Stops is a repeat, but stops differs by case: 1 +
  // 2 = 3 items.
  for (const wchar_t* text : {L"Known", L"Stops", L"stops", L"Stops"}) list.ReportMessage(7, text);

  ASSERT_EQ(sink->items.size(), 3u);
  const carto::AnalyzerMessage& last = sink->items.back();
  EXPECT_EQ(std::tie(last.level, last.kind, last.text, last.name), std::make_tuple(2, 1, L"stops", L"Service"));
}

}  // namespace
}  // namespace kovu
