/*
 * Builds the classes of a unique value renderer from break values, one ring for each value.
 * ReadBreakValues collects the distinct values from a table, and UpdateBreakValueClasses sorts
 * them from the largest down, takes a colour for each ring from RingColors and writes the classes
 * into one group. The renderer's own ramp and default symbol are the source of every class symbol,
 * so both must be present beforehand.
 */
#include "travexor/layer/symbology/break_classes.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/framework/number_text.h"
#include "platform/store/table.h"
#include "travexor/layer/messages.h"
#include "travexor/layer/symbology/color_ramps.h"
#include "travexor/layer/symbology/palette.h"

namespace kovu {
namespace {

constexpr int kProportionalColors = 101;
constexpr int kMostProportionalBreaks = 25;

/// The colours that a ramp gives the rings of one set of breaks.
class RingColors {
 public:
  // `descending` must be sorted from the largest down, because its first element is taken as the
  // full extent that the shades are measured against.
  RingColors(const carto::ColorRamp& ramp, const std::vector<double>& descending)
      : largest_(descending.empty() ? 0 : descending.front()) {
    const RampDescription description = AnalyzeColorRamp(ramp);
    const int rings = static_cast<int>(descending.size());
    // An algorithmic ramp with up to 25 rings is sampled at 101 colours, one for each whole
    // percent from 0 to 100. A fixed ramp gives its own number of colours, and any other case one
    // colour per ring.
    const bool few_shades = description.kind == RampKind::kAlgorithmic && rings <= kMostProportionalBreaks;
    const int plain_count = description.kind == RampKind::kFixed ? description.color_count : rings;
    colors_ = GetSPXColorsFromSPXColorRamp(ramp, few_shades ? kProportionalColors : plain_count);
    // A largest value of 0 would mean dividing by zero in Of, so such rings take their colours by
    // position.
    is_proportional_ = few_shades && largest_ > 0;
  }

  bool IsEmpty() const { return colors_.empty(); }

  /// Ring 0 is the outermost. Few rings take the colour at their middle; otherwise colours go from the ramp's end.
  carto::Color Of(int ring, double lower, double upper) const {
    const long count = std::ssize(colors_);
    // Counts back from the last colour and starts over when rings outnumber colours: with 3
    // colours, rings 0 to 3 take positions 2, 1, 0 and 2. The modulo needs at least one colour, so
    // callers test IsEmpty first.
    long position = count - 1 - ring % count;
    // For breaks 15, 10 and 5 the rings' middles are 12.5, 7.5 and 2.5, which gives positions 83,
    // 50 and 17.
    const long middle = is_proportional_ ? std::lround((upper + lower) * 0.5 / largest_ * 100) : -1;
    if (middle >= 0 && middle < count) position = middle;
    return colors_[position].WithAlpha(carto::kOpaque);
  }

 private:
  double largest_;
  Colors colors_;
  bool is_proportional_;
};

}  // namespace

std::vector<double> ReadBreakValues(Table& table, std::wstring_view field) {
  const int index = table.FindField(field);
  if (index < 0) return {};
  std::set<double> values;
  for (const Row& row : table.Search({.fields = std::wstring(field)})) {
    // An empty optional compares as less than any number, so a value that isn't a number fails
    // this test too, and the dereference is reached only with a value. Zero is kept.
    if (const std::optional<double> value = row.Value(index).TryDouble(); value > -1) values.insert(*value);
  }
  return {values.begin(), values.end()};
}

bool UpdateBreakValueClasses(ClassKind kind, carto::UniqueValueRenderer& renderer, std::vector<double> breaks) {
  const RampDescription ramp = AnalyzeColorRamp(renderer.color_ramp);
  if (ramp.kind == RampKind::kEmpty || !renderer.default_symbol) return false;

  const bool is_polygons = kind == ClassKind::kSAPolygons;
  carto::UniqueValueGroup group{is_polygons ? Message::CutoffHeading() : L""};
  // The groups are replaced below, so a heading that the renderer already has is carried over
  // first.
  if (!renderer.groups.empty()) group.heading = renderer.groups.front().heading;

  // Both RingColors and the lower bounds in the loop rely on this order. `breaks` is a copy, so
  // the caller's list stays as it was.
  std::ranges::sort(breaks, std::greater());
  const RingColors colors(renderer.color_ramp, breaks);
  for (int ring = 0; ring < std::ssize(breaks) && !colors.IsEmpty(); ++ring) {
    // The next smaller break is the ring's lower bound, and the innermost ring starts at 0: breaks
    // 10 and 5 give 5 to 10 and 0 to 5.
    const double lower = ring + 1 < std::ssize(breaks) ? breaks[ring + 1] : 0;
    carto::Symbol symbol = renderer.default_symbol;
    ApplySymbolColor(symbol, colors.Of(ring, lower, breaks[ring]));
    ApplySymbolColor(symbol, ramp.second, carto::SymbolPart::kOutline);
    const std::wstring upper = FormatDouble(breaks[ring]);
    group.classes.push_back(CreateUniqueValueClass(std::move(symbol), upper, upper));
    if (is_polygons) group.classes.back().description = Message::BreakRange(upper, FormatDouble(lower));
  }
  // Assigning zero copies clears the groups, so no group without classes is left behind.
  renderer.groups.assign(group.classes.empty() ? 0 : 1, group);
  // With no breaks there are no classes to match, so the default symbol draws the rows.
  renderer.use_default_symbol = breaks.empty();
  return true;
}

}  // namespace kovu
