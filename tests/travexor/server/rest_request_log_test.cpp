/*
 * Checks the two functions that prepare what a caller sent for the server log: LoggedParameters
 * for the JSON of a request, LoggedName for a name. Most tests run a table of inputs against the
 * exact text expected, so a case also fails when something besides a token is dropped, reordered
 * or rewritten. A mismatch prints the input as UTF-8, which tells the cases of one loop apart.
 */
#include "travexor/server/rest/request_log.h"

#include <gtest/gtest.h>

#include "platform/com/utf8.h"

namespace kovu {
namespace {

// The member name is compared whole and without regard to case, so "TOKEN" goes while "tokens" and
// "mytoken" stay. One comma goes with the member, which keeps the rest well-formed:
// {"a":1,"TOKEN":"x","b":2} becomes {"a":1,"b":2}, and an object with nothing else becomes {}.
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

// A dropped parameter takes one separator with it. In "?f=json&token=secret&outFields=*" the '&'
// between the two kept parameters remains, "?a=1&token=s" ends as "?a=1", and a '?' stays even
// with nothing left after it.
TEST(LoggedParameters, LeaveOutTheTokenOfTheQueryOfAnInputsUrl) {
  struct Case {
    std::wstring_view input;
    std::wstring_view logged;
  };
  const Case cases[] = {
      {LR"({"barriers":{"url":"https://h/q?token=secret"}})", LR"({"barriers":{"url":"https://h/q?"}})"},
      {LR"({"barriers":{"url":"https://h/q?TOKEN=secret&where=1=1"}})",
       LR"({"barriers":{"url":"https://h/q?where=1=1"}})"},
      {LR"({"stops":{"url":"https://h/q?f=json&token=secret&outFields=*"}})",
       LR"({"stops":{"url":"https://h/q?f=json&outFields=*"}})"},
      {LR"({"stops":{"url":"https://h/q?a=1&token=x&Token=y#part"}})", LR"({"stops":{"url":"https://h/q?a=1#part"}})"},
      {LR"({"stops":["https://h/q?token=s&token=t","https://h/q?a=1&token=s"]})",
       LR"({"stops":["https://h/q?","https://h/q?a=1"]})"},
      {LR"({"stops":{"url":"https://h/q?mytoken=kept&tokens=kept"}})",
       LR"({"stops":{"url":"https://h/q?mytoken=kept&tokens=kept"}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoggedParameters(c.input), c.logged) << ToUtf8(c.input);
}

TEST(LoggedParameters, LeaveOutATokenOfAUrlInEveryFormAServerReadsAndKeepTheRest) {
  struct Case {
    std::wstring_view input;
    std::wstring_view logged;
  };
  // Names are decoded only for the comparison: "t%6FKEN" reads as "toKEN" and goes, while the kept
  // "b=%74" stays encoded as it was sent.
  const Case cases[] = {
      // A name that the server decodes to "token".
      {LR"({"stops":{"url":"https://h/q?a=1&%74oken=s&t%6FKEN=s&b=%74"}})",
       LR"({"stops":{"url":"https://h/q?a=1&b=%74"}})"},
      // Parameters parted by ';', as some servers read them, and a token in the fragment.
      {LR"({"stops":{"url":"https://h/q?a=1;token=s;b=2"}})", LR"({"stops":{"url":"https://h/q?a=1;b=2"}})"},
      {LR"({"stops":{"url":"https://h/q?a=1#token=s&b"}})", LR"({"stops":{"url":"https://h/q?a=1#b"}})"},
      {LR"({"stops":{"url":"https://h/q#x&token=s"}})", LR"({"stops":{"url":"https://h/q#x"}})"},
      // A '+' is a blank of the value before it, not a parameter of its own; a name without '=' holds no value.
      {LR"({"stops":{"url":"https://h/q?a=1+token=x&token"}})",
       LR"({"stops":{"url":"https://h/q?a=1+token=x&token"}})"},
      // The user part of a URL.
      {LR"({"stops":{"url":"https://user:secret@h:8/q?a=b@c"}})", LR"({"stops":{"url":"https://***@h:8/q?a=b@c"}})"},
      {LR"({"stops":{"url":"http://secret@h"}})", LR"({"stops":{"url":"http://***@h"}})"},
      // A URL inside a longer text, such as JSON written into a text, keeps what follows it.
      {LR"({"stops":"{\"url\":\"https://h/q?token=s\",\"n\":1}"})",
       LR"({"stops":"{\"url\":\"https://h/q?\",\"n\":1}"})"},
      {LR"({"where":"Note = 'see https://u:p@h/q?token=s&a=1 here'"})",
       LR"({"where":"Note = 'see https://***@h/q?a=1 here'"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoggedParameters(c.input), c.logged) << ToUtf8(c.input);
}

TEST(LoggedParameters, EscapeWhatCouldBreakTheLineAndMeanTheSameJson) {
  // U+2028, U+0085 and U+007F stand in the input as characters, but U+2029 already as an escape.
  // That escape must come out unchanged, since doubling its backslash would change the value.
  const std::wstring_view input = L"{\"stops\":\"1,2\u2028[1] forged\u0085\\u2029\",\"x\u007F\":1}";
  const std::wstring logged = LoggedParameters(input);
  EXPECT_EQ(logged, LR"({"stops":"1,2\u2028[1] forged\u0085\u2029","x\u007F":1})");
  EXPECT_EQ(Json::Parse(logged)[L"stops"].AsString(), Json::Parse(input)[L"stops"].AsString());
}

TEST(LoggedName, KeepsALineOfTheLogOneLine) {
  EXPECT_EQ(LoggedName(L"Route"), L"Route");
  EXPECT_EQ(LoggedName(L"Altstadt S\u00fcd"), L"Altstadt S\u00fcd");
  EXPECT_EQ(LoggedName(L"Route\\u000A"), L"Route\\\\u000A");
  EXPECT_EQ(LoggedName(L"Route\r\n[1] forged\t\x85\x2028"), L"Route\\u000D\\u000A[1] forged\\u0009\\u0085\\u2028");
}

TEST(LoggedParameters, ShowOnlyTheLengthOfTextThatIsNoJson) {
  const std::wstring logged = LoggedParameters(L"token=secret&stops=1,2");
  EXPECT_EQ(logged.find(L"secret"), std::wstring::npos);
  // The text has 22 characters: 12 for the token, 1 for the '&' and 9 for the stops.
  EXPECT_NE(logged.find(L"22"), std::wstring::npos);
}

}  // namespace
}  // namespace kovu
