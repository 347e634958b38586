#include "platform/com/special_functions.h"

#ifdef TRAVEXOR_SPECIAL_FUNCTIONS
TRAVEXOR_SPECIAL_FUNCTIONS(, float)
TRAVEXOR_SPECIAL_FUNCTIONS(, long double)
#endif
