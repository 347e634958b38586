// The definitions of what test_instances.h declares, compiled once for every test.
#define TRAVEXOR_TEST_INSTANCE template
#include "tests/support/instances/test_instances.h"
