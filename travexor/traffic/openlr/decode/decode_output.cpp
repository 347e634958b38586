/*
 * Hands each decoding event to a linked chain of outputs and raises their counts here, so that
 * overrides need not.
 */
#include "travexor/traffic/openlr/decode/decode_output.h"

namespace kovu::openlr {
namespace {

template <class Event>
void AlongChain(DecodeOutput& output, Event&& event) {
  // The chain must end in a null `next`; one that led back to itself would never finish.
  for (DecodeOutput* each = &output; each; each = each->next.get()) event(*each);
}

}  // namespace

void ReportBegun(DecodeOutput& output, std::string_view text) {
  AlongChain(output, [&](DecodeOutput& each) {
    ++each.stat.total;
    each.LocationBegun(text);
  });
}

void ReportFinished(DecodeOutput& output, const LineLocation& location, bool matched) {
  AlongChain(output, [&](DecodeOutput& each) { each.LocationFinished(location, matched); });
}

void ReportDecoded(DecodeOutput& output, const DecodedLocation& location) {
  AlongChain(output, [&](DecodeOutput& each) {
    // Raised first, so the output's own handler sees a count that includes this location.
    ++each.stat.matched;
    each.LocationDecoded(location);
  });
}

void ReportFailed(DecodeOutput& output, std::string_view text) {
  AlongChain(output, [&](DecodeOutput& each) {
    ++each.stat.unmatched;
    each.LocationFailed(text);
  });
}

}  // namespace kovu::openlr
