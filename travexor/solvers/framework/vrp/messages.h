#pragma once

#include "travexor/base/resource_string.h"

// The texts that the solvers which hand their problem to a VRP engine share.

namespace kovu::Message {

TRAVEXOR_MESSAGE(8180, VrpDuplicateName, L"%1 (ObjectID = %2) has the same Name value as (ObjectID = %3).");
TRAVEXOR_MESSAGE(8371, VrpNoTimeCostAttribute,
                 L"This solver requires a network dataset containing a cost attribute with time units.");
TRAVEXOR_MESSAGE(8460, VrpSpanOverOneYear,
                 L"%1 (%2) has a %3 value that is more than one year after the %4 value of %5 (%6).  The VRP solver "
                 L"does not support solving across a time span that exceeds one year.");
TRAVEXOR_MESSAGE(8516, VrpPreassignmentOutsideInboundOutbound,
                 L"%1 (Name = \"%2\") has a pre-assignment where some %3 violate their InboundArriveTime or "
                 L"OutboundDepartTime values.");

}  // namespace kovu::Message
