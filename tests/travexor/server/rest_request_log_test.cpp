#include "travexor/server/rest/request_log.h"

#include <gtest/gtest.h>

#include "platform/com/utf8.h"

namespace kovu {
namespace {

TEST(LoggedParameters, LeaveOutEveryTokenWholeAtAnyDepth) {
  struct Case {
    std::wstring_view input;
    std::wstring_view logged;
  };
  const Case cases[] = {
      {LR"({"token":"a,b","stops":"1,2;3,4"})", LR"({"stops":"1,2;3,4"})"},
      {LR"({"stops":"1,2","Token":"x"})", LR"({"stops":"1,2"})"},
      {LR"({"a":1,"TOKEN":"x","b":2})", LR"({"a":1,"b":2})"},
      {LR"({"barriers":{"url":"https://h/q","token":"secret"},"k":[{"token":"t"}]})",
       LR"({"barriers":{"url":"https://h/q"},"k":[{}]})"},
      {LR"({"tokens":"kept","mytoken":"kept"})", LR"({"tokens":"kept","mytoken":"kept"})"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoggedParameters(c.input), c.logged) << ToUtf8(c.input);
}

TEST(LoggedParameters, ShowOnlyTheLengthOfTextThatIsNoJson) {
  const std::wstring logged = LoggedParameters(L"token=secret&stops=1,2");
  EXPECT_EQ(logged.find(L"secret"), std::wstring::npos);
  EXPECT_NE(logged.find(L"22"), std::wstring::npos);
}

}  // namespace
}  // namespace kovu
