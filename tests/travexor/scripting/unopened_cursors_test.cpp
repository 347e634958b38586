/*
 * Creates the insert and search cursors straight from their class IDs, with no solver or result to
 * open them, and checks how such cursors answer. Creation succeeds, but each call with usable
 * arguments goes through ExpectRefused, which wants E_UNEXPECTED and the text that belongs to that
 * kind of cursor. Calls that lack a required output pointer are checked apart, for E_POINTER.
 */
#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/geometry/spatial_reference.h"
#include "tests/support/basics/failures.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/interfaces/scripting/search_cursor.h"
#include "travexor/scripting/messages.h"

namespace kovu {
namespace {

/// The code and text of a call that is to be refused.
template <class Body>
void ExpectRefused(Body&& body, std::wstring_view text) {
  const test::Outcome outcome = test::OutcomeOf(body);
  EXPECT_EQ(outcome.code, E_UNEXPECTED);
  EXPECT_EQ(outcome.description, ToUtf8(text));
}

TEST(UnopenedCursors, AnInsertCursorMadeByItsClassIdRefusesEveryOperation) {
  const auto cursor = Create<IGPRZSolverInsertCursor>(CLSID_GPRZSolverInsertCursor);
  ASSERT_TRUE(cursor);
  int32_t count = 0;
  int32_t position = 0;
  int32_t id = 0;
  const std::wstring_view text = Message::InsertCursorNotOpen;
  ExpectRefused([&] { return cursor->DescribeFields(&count, &position, nullptr, nullptr, nullptr); }, text);
  ExpectRefused([&] { return cursor->InsertRow({}, &id); }, text);
  // A row with a value is refused just like the empty one above, so the answer doesn't depend on
  // what the row holds.
  ExpectRefused([&] { return cursor->InsertRow({Variant(1)}, &id); }, text);
  ExpectRefused([&] { return cursor->Flush(); }, text);
  ExpectRefused([&] { return cursor->Discard(); }, text);
  // Null output pointers are reported ahead of the unopened state: the same call with `&count`
  // gave E_UNEXPECTED.
  EXPECT_FAILS(E_POINTER, cursor->DescribeFields(nullptr, &position, nullptr, nullptr, nullptr));
  EXPECT_FAILS(E_POINTER, cursor->InsertRow({}, nullptr));
}

TEST(UnopenedCursors, ASearchCursorMadeByItsClassIdRefusesEveryOperation) {
  const auto cursor = Create<IGPRZSolverResultSearchCursor>(CLSID_GPRZSolverResultSearchCursor);
  ASSERT_TRUE(cursor);
  int32_t count = 0;
  int32_t position = 0;
  std::vector<Variant> row;
  const std::wstring_view text = Message::SearchCursorNotOpen;
  ExpectRefused([&] { return cursor->DescribeFields(&count, &position, nullptr); }, text);
  ExpectRefused([&] { return cursor->NextRow(&row); }, text);
  EXPECT_FAILS(E_POINTER, cursor->NextRow(nullptr));
}

}  // namespace
}  // namespace kovu
