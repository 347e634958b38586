/*
 * Checks how the text of a request becomes parameters: decoding of forms and paths, typing of
 * texts as JSON, and merging of the query with a form or JSON body into one object. The content
 * type of a body picks both its parser and its character set. UnreadableBody answers whether a
 * content type is refused, and RequestInput builds the merged object. Results are mostly compared
 * as printed JSON, so the order of members counts as well as their values.
 */
#include "hosts/server/request_parameters.h"

#include <gtest/gtest.h>

#include "hosts/server/http_request.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"

namespace kovu::server {
namespace {

// A name followed by "=" and nothing, and a name without "=", both get an empty text. An escape
// that is not two hex digits, such as "%zz", stays as it came.
TEST(DecodeForm, DecodesPercentAndPlusInNamesAndValues) {
  const Parameters decoded = DecodeForm("stops=1%2C2%3B3%2C4&name=a+b&empty=&flag&%C3%A9t%C3%A9=%E2%82%AC&bad=%zz");
  const Parameters expected{{L"stops", L"1,2;3,4"}, {L"name", L"a b"}, {L"empty", L""},
                            {L"flag", L""},         {L"été", L"€"},    {L"bad", L"%zz"}};
  EXPECT_EQ(decoded, expected);
}

TEST(DecodePathSegment, DecodesPercentButKeepsPlus) {
  // The length is given because the expected text holds a NUL: without it the wide string would
  // stop after the 7 characters of "a+b../c" and lose the last four.
  EXPECT_EQ(DecodePathSegment("a+b%2e%2E%2fc%00%zz"), std::wstring(L"a+b../c\0%zz", 11));
}

TEST(DecodePath, DecodesEachSegmentButNoneIntoTwo) {
  EXPECT_EQ(DecodePath("/rest/services/Vaduz%20S%C3%BCd/RZServer/networkLayers/Route+1/solve"),
            L"/rest/services/Vaduz Süd/RZServer/networkLayers/Route+1/solve");
  // A segment with an encoded "/" is left wholly as it came, so "x%2fy%20z" keeps its "%20" too.
  // Decoded, "Route%2Fsolve" could not be told from the two segments "Route" and "solve".
  EXPECT_EQ(DecodePath("/networkLayers/Route%2Fsolve/x%2fy%20z"), L"/networkLayers/Route%2Fsolve/x%2fy%20z");
  EXPECT_EQ(DecodePath("a//b/"), L"a//b/");
  // The segments that kept their "/" encoded are decoded alone.
  EXPECT_EQ(DecodeLastSegments("/networkLayers/Zone%20A%2FB%2050%25/solve", 2),
            (std::vector<std::wstring>{L"Zone A/B 50%", L"solve"}));
  // Once only: a name that itself holds "%2F" comes as "%252F".
  EXPECT_EQ(DecodeLastSegments("/networkLayers/Zone%252FB%2e%2e", 1), (std::vector<std::wstring>{L"Zone%2FB.."}));
  // Empty segments count: "a//b/" has four, "a", "", "b" and "", of which the last three are asked
  // for.
  EXPECT_EQ(DecodeLastSegments("a//b/", 3), (std::vector<std::wstring>{L"", L"b", L""}));
  EXPECT_EQ(DecodeLastSegments("/x", 0), std::vector<std::wstring>());
}

TEST(ParametersJson, TakesJsonValuesAndKeepsOtherTextsAsTexts) {
  struct Case {
    std::wstring value;
    std::wstring json;
  };
  // A text becomes a JSON value only if the whole of it is one: "1,2;3,4" begins with a number but
  // ends up a string, as does the unclosed "{broken".
  const Case cases[] = {
      {L"true", L"true"},
      {L"15", L"15"},
      {L"-2.5", L"-2.5"},
      {LR"({"features":[]})", LR"({"features":[]})"},
      {L"[1,2]", L"[1,2]"},
      {L"1,2;3,4", LR"("1,2;3,4")"},
      {L"{broken", LR"("{broken")"},
      {L"kovuRZOutputLineNone", LR"("kovuRZOutputLineNone")"},
      {L"", LR"("")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParametersJson({{L"v", c.value}})[L"v"].ToString(), c.json) << ToUtf8(c.value);
  }
  // The later of two equal names wins, and the object holds the name once.
  EXPECT_EQ(ParametersJson({{L"a", L"1"}, {L"a", L"2"}}).ToString(), LR"({"a":2})");
}

TEST(RequestInput, TakesTheQueryThenTheFormThenTheJsonBodyTheLastOfANameInItsFirstPlace) {
  HttpCall form{.method = "POST", .content_type = "application/x-www-form-urlencoded", .body = "b=2&a=3&c=4"};
  EXPECT_EQ(RequestInput(form, "a=1&b=1").ToString(), LR"({"a":3,"b":2,"c":4})");
  // "c" comes first in the body but last in the result, since "a" and "b" already have their
  // places from the query. Of the two "a" in the body the second one counts.
  HttpCall json{.method = "POST", .content_type = "application/json", .body = R"({"c":[1],"a":"x","a":"y"})"};
  EXPECT_EQ(RequestInput(json, "a=1&b=1").ToString(), LR"({"a":"y","b":1,"c":[1]})");
}

TEST(RequestInput, ReadsABodyInTheCharacterSetItNamesAndTheQueryInUtf8) {
  struct Case {
    std::string charset;
    bool latin1;
  };
  const Case cases[] = {
      {"", false},
      {"; charset=utf-8", false},
      {"; charset=iso-8859-1", true},
      {"; charset=latin1", true},
      {"; charset=\"l1\"", true},
      {"; charset=us-ascii", true},
  };
  for (const Case& c : cases) {
    const HttpCall form{
        .method = "POST", .content_type = "application/x-www-form-urlencoded" + c.charset, .body = "name=Z%FCrich"};
    // The byte FC is "ü" in Latin-1 but cannot occur in UTF-8, so a form read as UTF-8 gets the
    // replacement character U+FFFD in its place.
    EXPECT_EQ(RequestInput(form, "").Get<std::wstring>(L"name"), c.latin1 ? L"Zürich" : L"Z\uFFFDrich") << c.charset;
    const HttpCall json{
        .method = "POST", .content_type = "application/json" + c.charset, .body = "{\"name\":\"Z\xFCrich\"}"};
    if (c.latin1) {
      EXPECT_EQ(RequestInput(json, "").Get<std::wstring>(L"name"), L"Zürich") << c.charset;
    } else {
      // JSON is stricter than a form: the same byte makes the whole body fail instead of being
      // replaced.
      EXPECT_THROW(RequestInput(json, ""), HrException) << c.charset;
    }
  }
  // The query is part of the address, which is UTF-8 whatever the body's character set.
  const HttpCall latin{
      .method = "POST", .content_type = "application/x-www-form-urlencoded; charset=iso-8859-1", .body = "a=%E9"};
  // Both values are "é": two bytes, C3 A9, in the query and the single byte E9 in the Latin-1
  // body.
  EXPECT_EQ(RequestInput(latin, "b=%C3%A9").ToString(), LR"({"b":"é","a":"é"})");
  // A body in a character set that the server does not read is refused, once its address is found, and not read.
  const HttpCall other{.method = "POST", .content_type = "application/json; charset=windows-1252", .body = "{\xFC"};
  EXPECT_EQ(RequestInput(other, "b=%C3%A9").ToString(), LR"({"b":"é"})");
}

TEST(UnreadableBody, RefusesAFormOrJsonBodyInAnotherCharacterSetThanUtf8AndAMultipartBody) {
  struct Case {
    std::string content_type;
    bool refused;
  };
  // The character set must match as a whole name, so iso-8859-15 is refused although it begins
  // like iso-8859-1. It is also found behind another parameter and with spaces around its "=".
  const Case cases[] = {
      {"application/x-www-form-urlencoded", false},
      {"application/x-www-form-urlencoded; charset=utf-8", false},
      {"application/x-www-form-urlencoded;charset=\"utf-8\"", false},
      {"application/json; charset=us-ascii", false},
      {"application/x-www-form-urlencoded; charset=iso-8859-1", false},
      {"application/json; charset=latin1", false},
      {"application/x-www-form-urlencoded; charset=l1", false},
      {"application/x-www-form-urlencoded; charset=iso-8859-15", true},
      {"application/x-www-form-urlencoded; x=1 ; charset = windows-1252", true},
      {"application/json; charset=utf-16", true},
      {"multipart/form-data; boundary=b", true},
      // A body that the server does not read as parameters at all is no refusal of its own.
      {"text/plain; charset=iso-8859-1", false},
  };
  for (const Case& c : cases) {
    const HttpCall call{.method = "POST", .content_type = c.content_type, .body = "token=Z%FCrich"};
    const std::optional<Refusal> refusal = UnreadableBody(call);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.content_type;
    if (refusal) {
      EXPECT_EQ(refusal->status, boost::beast::http::status::unsupported_media_type) << c.content_type;
    }
  }
  // Without a body there is nothing to read, so even a multipart content type brings no refusal.
  const HttpCall query_only{.method = "POST", .content_type = "multipart/form-data; boundary=b"};
  EXPECT_FALSE(UnreadableBody(query_only));
}

}  // namespace
}  // namespace kovu::server
