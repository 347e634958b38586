/*
 * Gives up root with setuid, tried out in a throwaway child because it cannot be undone.
 */
#include "tests/support/basics/nobody.h"

#include <unistd.h>

#include "tests/support/basics/child_process.h"

namespace kovu::test {

bool CanBecomeNobody() {
  return getuid() != 0 || StatusOfChild([] { _exit(setuid(kNobody) == 0 ? 0 : 1); }) == 0;
}

void BecomeNobody() {
  if (getuid() == 0 && setuid(kNobody) != 0) _exit(2);
}

}  // namespace kovu::test
