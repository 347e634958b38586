#pragma once

#include <sys/types.h>

namespace kovu::test {

/// The user that a test run by the superuser becomes in a child, to see what a user without rights sees. A test run by
/// anyone else has no rights to give up, and its child stays as it is.
constexpr uid_t kNobody = 65534;

/// Whether a child may become kNobody where it must: the superuser of a container that was not given the right to take
/// another user's id may not.
bool CanBecomeNobody();

/// In the child: the superuser becomes kNobody, and the child ends with 2 where it may not.
void BecomeNobody();

}  // namespace kovu::test

#define SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY() \
  if (!::kovu::test::CanBecomeNobody()) GTEST_SKIP() << "the superuser here may not take another user's id"
