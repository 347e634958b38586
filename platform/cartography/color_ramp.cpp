/*
 * Picks the colours for a number of classes from a ramp. A ramp whose parts are all fixed is
 * flattened into one list and indexed; any other is sampled at a position from 0 to 1. For
 * sampling, ColorAt and ColorOfParts call each other down through nested parts, rescaling the
 * position for the part it falls in.
 */
#include "platform/cartography/color_ramp.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kovu::carto {
namespace {

using enum ColorRamp::Kind;

/// Answers whether the ramp consists of fixed colours only.
bool CollectFixedColors(const ColorRamp& ramp, std::vector<Color>& colors) {
  if (ramp.kind == kFixed) colors.insert(colors.end(), ramp.colors.begin(), ramp.colors.end());
  if (ramp.kind != kMultipart) return ramp.kind == kFixed;
  // Stops at the first part that is not fixed, so `colors` is complete only when the answer is
  // true. A multipart ramp without parts answers true and adds nothing, hence the caller's check
  // for an empty list.
  return std::ranges::all_of(ramp.parts, [&](const ColorRamp& part) { return CollectFixedColors(part, colors); });
}

Color Mix(const Color& from, const Color& to, double share) {
  const auto channel = [&](double Color::*member) { return std::round(std::lerp(from.*member, to.*member, share)); };
  return {channel(&Color::red), channel(&Color::green), channel(&Color::blue), channel(&Color::alpha)};
}

std::optional<Color> ColorAt(const ColorRamp& ramp, double position);

std::optional<Color> ColorOfParts(const ColorRamp& ramp, double position) {
  // A negative weight counts as 0.
  const auto weight = [&](size_t part) { return part < ramp.weights.size() ? std::max(ramp.weights[part], 0.0) : 1; };
  double total = 0;
  for (size_t part = 0; part < ramp.parts.size(); ++part) total += weight(part);
  double start = 0;
  for (size_t part = 0; part < ramp.parts.size(); ++part) {
    const double end = start + weight(part);
    // With weights 1 and 3, position 0.5 lies at 2 of 4, in the second part, which runs from 1 to
    // 4 and is asked for (2 - 1) / 3. A boundary belongs to the earlier part. Parts of no width
    // are passed over, which also avoids dividing by zero.
    if (end > start && position * total <= end)
      return ColorAt(ramp.parts[part], (position * total - start) / weight(part));
    start = end;
  }
  return std::nullopt;
}

/// `position` runs from 0 to 1.
std::optional<Color> ColorAt(const ColorRamp& ramp, double position) {
  if (ramp.kind == kMultipart) return ColorOfParts(ramp, position);
  if (ramp.kind == kNone || ramp.colors.empty()) return std::nullopt;
  if (ramp.kind == kAlgorithmic) return Mix(ramp.colors.front(), ramp.colors.back(), position);
  // Position 1 would index one past the end, so it is held to the last colour: of three colours,
  // 0.5 gives index 1, and 1 gives 2 rather than 3.
  return ramp.colors[std::min(static_cast<size_t>(position * ramp.colors.size()), ramp.colors.size() - 1)];
}

}  // namespace

ColorRamp ColorRamp::Fixed(std::vector<Color> colors) { return {Kind::kFixed, std::move(colors)}; }

ColorRamp ColorRamp::Algorithmic(const Color& from, const Color& to, std::wstring color_space) {
  return {Kind::kAlgorithmic, {from, to}, std::move(color_space)};
}

ColorRamp ColorRamp::Multipart(std::vector<ColorRamp> parts, std::vector<double> weights) {
  return {.kind = Kind::kMultipart, .parts = std::move(parts), .weights = std::move(weights)};
}

std::optional<Color> GetSPXColorFromSPXColorRamp(const ColorRamp& ramp, int count, int index) {
  if (index < 0 || index >= count) return std::nullopt;
  if (std::vector<Color> fixed; CollectFixedColors(ramp, fixed) && !fixed.empty()) return fixed[index % fixed.size()];
  // Dividing by one less than the count makes the last index land on 1: of five, index 1 lies at
  // 0.25. A single colour is taken from the start, as the division would be by zero.
  return ColorAt(ramp, count > 1 ? index / (count - 1.0) : 0);
}

std::vector<Color> GetSPXColorsFromSPXColorRamp(const ColorRamp& ramp, int count) {
  std::vector<Color> colors;
  for (int index = 0; index < count; ++index) {
    const std::optional<Color> color = GetSPXColorFromSPXColorRamp(ramp, count, index);
    if (!color) return {};
    colors.push_back(*color);
  }
  return colors;
}

}  // namespace kovu::carto
