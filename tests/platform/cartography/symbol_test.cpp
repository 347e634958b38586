/*
 * Checks how colours are sampled from ramps and converted, and how a colour or size is applied to
 * a symbol. Symbols are changed in place and compared whole with a freshly built one, so an
 * unwanted change elsewhere fails too.
 */
#include "platform/cartography/symbol.h"

#include <gmock/gmock.h>

#include "platform/cartography/color_ramp.h"
#include "tests/platform/cartography/samples.h"

namespace kovu::carto {
namespace {

using testing::ElementsAre;

TEST(ColorRamp, SamplesEachKind) {
  const ColorRamp darker = ColorRamp::Algorithmic(kBlue, kBlack);
  // Sample 40 of 101 lies at 40/100, so 0.6 of the blue is left: 31, 120, 180 become 19, 72, 108.
  EXPECT_EQ(GetSPXColorFromSPXColorRamp(darker, 101, 40), (Color{19, 72, 108}));
  const ColorRamp shades = ColorRamp::Multipart({ColorRamp::Algorithmic(kWhite, kBlue), darker}, {0.5, 0.5});
  EXPECT_THAT(GetSPXColorsFromSPXColorRamp(shades, 5),
              ElementsAre(kWhite, Color{143, 188, 218}, kBlue, Color{16, 60, 90}, kBlack));
  const ColorRamp lists = ColorRamp::Multipart({ColorRamp::Fixed({kRed, kBlue}), ColorRamp::Fixed({kWhite})}, {});
  // The two lists hold three colours together, so the fourth sample starts again at the first.
  EXPECT_THAT(GetSPXColorsFromSPXColorRamp(lists, 4), ElementsAre(kRed, kBlue, kWhite, kRed));
  EXPECT_FALSE(GetSPXColorFromSPXColorRamp({}, 3, 1));
  EXPECT_FALSE(GetSPXColorFromSPXColorRamp(darker, 3, 3));
}

TEST(Color, ConvertsToHsv) {
  const HsvColor blue = ConvertSPXColor2SPXHSVColor(kBlue);
  EXPECT_NEAR(blue.hue, 204.2, 0.1);
  EXPECT_NEAR(blue.saturation, 82.8, 0.1);
  EXPECT_NEAR(blue.value, 70.6, 0.1);
  // Red's blue part slightly exceeds its green, which puts the hue at -0.6 degrees; it must wrap
  // to 359.4.
  EXPECT_NEAR(ConvertSPXColor2SPXHSVColor(kRed).hue, 359.4, 0.1);
}

TEST(Symbol, TakesAColourExceptInLockedLayersAndOutlines) {
  Symbol facility{SymbolKind::kPoint, {Dot(kWhite, 6, true), Dot(kRed, 12)}};
  EXPECT_EQ(GetSymbolColor(facility), kRed);
  ApplySymbolColor(facility, kBlue);
  EXPECT_EQ(facility, (Symbol{SymbolKind::kPoint, {Dot(kWhite, 6, true), Dot(kBlue, 12)}}));

  Symbol area = CreateSimplePolygonSymbol(true);
  ApplySymbolColor(area, kBlue);
  ApplySymbolColor(area, kRed, SymbolPart::kOutline);
  ApplySymbolSize(area, 3);
  EXPECT_EQ(area, CreateGenericPolygonSymbol(kBlue, kRed, 3));

  Symbol line = CreateSimpleLineSymbol();
  ApplySymbolColor(line, kBlue);
  ApplySymbolSize(line, 6);
  EXPECT_EQ(line, Line(kBlue, 6));
}

}  // namespace
}  // namespace kovu::carto
