#pragma once

#include <boost/uuid/detail/md5.hpp>
#include <string>

#include "travexor/directions/core/model/route.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// The MD5 digest of the IDs, costs, restrictions and positions of the elements of some routes.
class RouteDigest {
 public:
  void Add(directions_route& route);
  /// 32 lower-case hexadecimal digits.
  std::wstring Text() const;

 private:
  boost::uuids::detail::md5 md5_;
};

}  // namespace kovu::DirectionsX
