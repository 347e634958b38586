/*
 * Tests how a connection point keeps, calls, enumerates and drops its event sinks. The fixture
 * makes a bell with one point, Listen connects a sink that runs a given function, and Ring fires
 * the event at the connected sinks. Several tests write cookies as plain numbers: the first
 * connection of a fresh point gets 100 and later ones count up from there.
 */
#include <stdexcept>

#include "tests/support/basics/failures.h"
#include "travexor/base/connection_point_container.h"

namespace kovu {
namespace {

struct IBellEvents : virtual IUnknown {
  static constexpr Iid<IBellEvents> kIid{};
  virtual HRESULT Rang(int times) = 0;
};

class Bell final : public ConnectionPointContainer<> {
 public:
  // Registers the one event interface, so a search for another, even IUnknown, fails.
  Bell() { AddConnectionPoint<IBellEvents>(); }
  void Ring(int times) { Fire(&IBellEvents::Rang, times); }
};

class Listener final : public Implements<Unknown, IBellEvents> {
 public:
  explicit Listener(std::function<void(int)> action) : action_(std::move(action)) {}
  HRESULT Rang(int times) override {
    action_(times);
    return S_OK;
  }

 private:
  std::function<void(int)> action_;
};

class Events : public testing::Test {
 protected:
  uint32_t Listen(std::function<void(int)> action = [](int) {}) {
    return Get(point_, &IConnectionPoint::Advise, Make<Listener>(std::move(action)));
  }

  // Declared before point_, whose initializer asks it for the point.
  Ref<Bell> bell_ = Make<Bell>();
  Ref<IConnectionPoint> point_ = Get(bell_, &IConnectionPointContainer::FindConnectionPoint, IBellEvents::kIid);
};

TEST_F(Events, SurviveSinksThatUnadviseThrowOrAdvise) {
  std::string heard;
  // Cookie 100 removes itself and 102 in the midst of a firing and adds 104. Its function still
  // uses its captures after that, so the firing must keep the sink alive until the call returns.
  const uint32_t first = Listen([&](int) {
    Check(point_->Unadvise(100));
    Check(point_->Unadvise(102));
    Listen([&](int) { heard += 'e'; });
    heard += 'a';
  });
  Listen([&](int) { throw std::runtime_error(heard += 'b'); });
  Listen([&](int) { heard += 'c'; });
  Listen([&](int times) { heard += std::to_string(times); });
  const int32_t objects = ModuleObjectCount();
  bell_->Ring(1);
  bell_->Ring(2);
  // The first ring gives "ab1e": 102 is gone before its turn, the throw of 101 stops nobody, and
  // 104 hears the event during which it was added. The second gives "b2e", so a sink that throws
  // stays connected.
  EXPECT_EQ(heard, "ab1eb2e");
  // Two sinks went and one came.
  EXPECT_EQ(ModuleObjectCount(), objects - 1);
  EXPECT_EQ(point_->Unadvise(first), CONNECT_E_NOCONNECTION);
}

TEST_F(Events, EnumerationPassesOverRemovedSinks) {
  for (int i = 0; i < 4; ++i) Listen();
  const auto connections = Get(point_, &IConnectionPoint::EnumConnections);
  EXPECT_OK(point_->Unadvise(100));
  // With 100 removed, the skip passes 101 and leaves the position at 102.
  EXPECT_OK(connections->Skip(1));
  CONNECTDATA found[3];
  uint32_t fetched = 0;
  // The clone starts at 102 and finds two sinks where three were asked for. The original does not
  // move, as the Skip(2) below shows.
  EXPECT_EQ(Get(connections, &IEnumConnections::Clone)->Next(3, found, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(found[0].cookie, 102u);
  // The count may not be null when more than one connection is asked for.
  EXPECT_EQ(connections->Next(2, found, nullptr), E_POINTER);
  EXPECT_OK(connections->Skip(2));
  EXPECT_EQ(connections->Skip(1), S_FALSE);
}

TEST_F(Events, RefuseWhatDoesNotFit) {
  // The bell does not implement IBellEvents, so it cannot be a sink of the point.
  EXPECT_FAILS(CONNECT_E_CANNOTCONNECT, Get(point_, &IConnectionPoint::Advise, bell_));
  EXPECT_FAILS(OLE_E_NOCONNECTION, Get(point_, &IConnectionPoint::EnumConnections));
  EXPECT_FAILS(E_NOINTERFACE, Get(bell_, &IConnectionPointContainer::FindConnectionPoint, IUnknown::kIid));
  EXPECT_EQ(point_->Unadvise(0), E_INVALIDARG);
}

TEST_F(Events, APointOutlivesItsContainer) {
  auto points = Get(bell_, &IConnectionPointContainer::EnumConnectionPoints);
  bell_.reset();
  Ref<IConnectionPoint> listed;
  EXPECT_OK(points->Next(1, &listed, nullptr));
  EXPECT_EQ(listed, point_);
  // The enumerator still lives here, and the point answers S_OK; once that is released too, the
  // answer is E_UNEXPECTED.
  EXPECT_FAILS(S_OK, Get(point_, &IConnectionPoint::GetConnectionPointContainer));
  points.reset();
  EXPECT_FAILS(E_UNEXPECTED, Get(point_, &IConnectionPoint::GetConnectionPointContainer));
}

TEST_F(Events, AConnectionEndsWithItsHolder) {
  int heard = 0;
  EventConnection connection(bell_, IBellEvents::kIid, Make<Listener>([&](int times) { heard += times; }));
  bell_->Ring(1);
  // Assigning an empty connection ends the old one, so the total stays 1 rather than reaching 3.
  connection = {};
  bell_->Ring(2);
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace kovu
