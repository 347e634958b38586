#pragma once

// Places on the page, in points from its top left corner.

namespace kovu::carto::drawing {

struct PagePoint {
  double x = 0;
  double y = 0;
};

struct PageSize {
  double width = 0;
  double height = 0;
};

struct PageBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static PageBox Around(PagePoint center, PageSize size) {
    return {center.x - size.width / 2, center.y - size.height / 2, center.x + size.width / 2,
            center.y + size.height / 2};
  }
};

}  // namespace kovu::carto::drawing
