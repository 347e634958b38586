/*
 * Defines the header's instances: an empty argument drops `extern` from each.
 */
#include "platform/com/standard_instances.h"

#ifdef TRAVEXOR_STANDARD_INSTANCES
TRAVEXOR_STANDARD_INSTANCES()
#endif
