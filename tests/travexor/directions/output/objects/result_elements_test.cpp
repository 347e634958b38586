/*
 * Checks how a street direction hands out the elements of its result by index. Elements are added
 * as plain values or as ready objects and fetched through the interface getter; the tests compare
 * the fetched pointers as well as the values, since a repeated fetch must give the same object.
 * One test covers mixed additions, one covers refused arguments and one lets six threads fetch
 * from a shared direction.
 */
#include <latch>
#include <thread>

#include "tests/support/basics/failures.h"
#include "travexor/directions/output/objects/street_direction.h"

namespace kovu::DirectionsX {
namespace {

using Values = RZDirectionsXResultElement::Values;

Ref<IRZTraversalResultElement> ElementAt(RZStreetDirection& direction, int32_t index) {
  return Get(direction, &IRZStreetDirection::get_ResultElement, index);
}

// The directions add their elements' values and an element object is made when one is fetched; an element reads the
// same, and is the same object, however it was added, and one that a caller changes stays changed.
TEST(ResultElements, AreTheSameObjectsWhetherAddedAsValuesOrAsObjects) {
  const auto direction = Make<RZStreetDirection>();
  direction->AddResultElement(Values{ElementType::kEdge, 11, 2, 110, 0.25, 0.75});
  const auto given = Make<RZDirectionsXResultElement>(Values{ElementType::kTurn, 12, 3, 120, 0, 0});
  // The object goes between two elements added as values, so index 1 shows that the order of
  // adding holds across both ways.
  ASSERT_OK(direction->AddResultElement(given.get()));
  direction->AddResultElement(Values{ElementType::kJunction, 13, 2, 130, 0, 0});
  ASSERT_EQ(Get(direction, &IRZStreetDirection::get_ResultElementCount), 3);

  const auto edge = ElementAt(*direction, 0);
  EXPECT_EQ(Get(edge, &IRZTraversalResultElement::get_ElementType), ElementType::kEdge);
  EXPECT_EQ(Get(edge, &IRZTraversalResultElement::get_OID), 11);
  EXPECT_EQ(Get(edge, &IRZTraversalResultElement::get_SourceID), 2);
  EXPECT_EQ(Get(edge, &IRZTraversalResultElement::get_SourceOID), 110);
  EXPECT_EQ(Get(edge, &IRZTraversalResultElement::get_FromPosition), 0.25);
  EXPECT_EQ(Get(edge, &IRZTraversalResultElement::get_ToPosition), 0.75);
  // Equality of the references means identity here: the second fetch must not make another object,
  // or the change of SourceOID below would be lost.
  EXPECT_EQ(ElementAt(*direction, 0), edge);
  ASSERT_OK(edge->put_SourceOID(111));
  EXPECT_EQ(Get(ElementAt(*direction, 0), &IRZTraversalResultElement::get_SourceOID), 111);

  EXPECT_EQ(ElementAt(*direction, 1), Ref<IRZTraversalResultElement>(given));
  EXPECT_EQ(Get(ElementAt(*direction, 2), &IRZTraversalResultElement::get_OID), 13);
  EXPECT_EQ(Get(ElementAt(*direction, 2), &IRZTraversalResultElement::get_ElementType), ElementType::kJunction);
}

TEST(ResultElements, RefuseWhatIsNoElementAndIndexesOutside) {
  const auto direction = Make<RZStreetDirection>();
  direction->AddResultElement(Values{});
  EXPECT_EQ(direction->AddResultElement(nullptr), E_POINTER);
  // An object of the wrong kind is accepted and takes index 1, whereas the null above takes none,
  // so the count is 2; the mismatch shows up as E_FAIL when it is fetched.
  ASSERT_OK(direction->AddResultElement(Make<RZStreetDirection>().get()));
  ASSERT_EQ(Get(direction, &IRZStreetDirection::get_ResultElementCount), 2);
  Ref<IRZTraversalResultElement> element;
  EXPECT_EQ(direction->get_ResultElement(1, &element), E_FAIL);
  EXPECT_FALSE(element);
  EXPECT_EQ(direction->get_ResultElement(2, &element), E_INVALIDARG);
  EXPECT_EQ(direction->get_ResultElement(-1, &element), E_INVALIDARG);
  EXPECT_EQ(direction->get_ResultElement(0, nullptr), E_POINTER);
  EXPECT_OK(direction->get_ResultElement(0, &element));
  EXPECT_EQ(Get(element, &IRZTraversalResultElement::get_OID), -1);
}

// Callers on several threads may read one direction at once, as they could when every element was an object: each
// index still gives one object, whichever thread fetched it first.
TEST(ResultElements, ThreadsThatFetchAtOnceGetTheSameObjects) {
  constexpr int32_t kCount = 20000;
  constexpr size_t kThreads = 6;
  const auto direction = Make<RZStreetDirection>();
  for (int32_t i = 0; i < kCount; ++i) direction->AddResultElement(Values{ElementType::kEdge, i, 1, i, 0, 1});
  // Raw pointers are enough, because the direction outlives the threads and must hand out the same
  // objects again in the final loop.
  std::vector<std::vector<IRZTraversalResultElement*>> seen(kThreads, std::vector<IRZTraversalResultElement*>(kCount));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int32_t n = 0; n < kCount; ++n) {
        // Even threads count up and odd ones down, so at n = 0 they ask for 0 and 19999, and they
        // cross in the middle; either kind may be the first at an index.
        const int32_t i = t % 2 == 0 ? n : kCount - 1 - n;
        Ref<IRZTraversalResultElement> element;
        // Each thread writes to its own vector, so no lock is needed; a failed fetch leaves null
        // in its place.
        if (direction->get_ResultElement(i, &element) == S_OK) seen[t][i] = element.get();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
  for (int32_t i = 0; i < kCount; ++i) {
    // Vectors full of nulls would also be equal to one another, so the pointers themselves are
    // checked.
    ASSERT_TRUE(seen[0][i]) << i;
    EXPECT_EQ(Get(ElementAt(*direction, i), &IRZTraversalResultElement::get_OID), i);
    EXPECT_EQ(ElementAt(*direction, i).get(), seen[0][i]);
  }
}

}  // namespace
}  // namespace kovu::DirectionsX
