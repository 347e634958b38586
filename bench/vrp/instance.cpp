/*
 * Reads vehicle routing instances from TSPLIB or Solomon text files into one structure and
 * measures distances between their sites. ReadInstance loads the whole text and picks the reader
 * by a keyword that marks TSPLIB; both readers then find their sections by keyword. Input that
 * does not fit ends in an exception.
 */
#include "bench/vrp/instance.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kovu::bench {
namespace {

/// The text that follows a keyword.
std::istringstream After(const std::string& text, const std::string& keyword) {
  // The first occurrence counts, even inside a longer word or a comment.
  const size_t found = text.find(keyword);
  if (found == std::string::npos) throw std::runtime_error("not a Solomon or TSPLIB file: no " + keyword);
  return std::istringstream(text.substr(found + keyword.size()));
}

Instance ReadTsplib(std::string text) {
  // With colons as blanks, "DIMENSION: 5" and "DIMENSION : 5" read alike.
  std::ranges::replace(text, ':', ' ');
  std::string weight_type;
  After(text, "EDGE_WEIGHT_TYPE") >> weight_type;
  if (weight_type != "EUC_2D") throw std::runtime_error("only the edge weight type EUC_2D is supported");
  size_t dimension = 0;
  After(text, "DIMENSION") >> dimension;

  Instance instance;
  std::istringstream rows = After(text, "NODE_COORD_SECTION");
  // Ends at the first text that is not a number, such as a closing EOF; the check against
  // DIMENSION then catches a list cut short.
  for (Instance::Site site; rows >> site.number >> site.location.x >> site.location.y;) instance.sites.push_back(site);
  if (instance.sites.size() != dimension) throw std::runtime_error("the nodes do not match DIMENSION");
  return instance;
}

Instance ReadSolomon(const std::string& text) {
  Instance instance;
  instance.format = Instance::Format::kSolomon;
  if (!(After(text, "CAPACITY") >> instance.vehicle_count >> instance.capacity)) {
    throw std::runtime_error("no vehicle count and capacity");
  }
  std::istringstream rows = After(text, "SERVICE");
  std::string rest_of_heading;
  // Drops what is left of the heading line, which would otherwise stop the first number from being
  // read.
  std::getline(rows, rest_of_heading);
  for (Instance::Site site; rows >> site.number; instance.sites.push_back(site)) {
    rows >> site.location.x >> site.location.y >> site.demand >> site.ready_time >> site.due_time >> site.service_time;
    // A row that has its number must have all its other values too.
    if (!rows) throw std::runtime_error("customer " + std::to_string(site.number) + " is incomplete");
  }
  return instance;
}

}  // namespace

double Instance::Distance(const Site& a, const Site& b) const {
  const double distance = std::hypot(a.location.x - b.location.x, a.location.y - b.location.y);
  // TSPLIB defines EUC_2D distances as rounded to whole numbers: sites 3 and 2 apart on the axes
  // are 3.61 apart, which gives 4.
  return format == Format::kTsplib ? std::round(distance) : distance;
}

Instance ReadInstance(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open the file");
  const std::string text(std::istreambuf_iterator<char>(file), {});
  const Instance instance = text.find("EDGE_WEIGHT_TYPE") != std::string::npos ? ReadTsplib(text) : ReadSolomon(text);
  if (instance.sites.size() < 2) throw std::runtime_error("fewer than two nodes");
  return instance;
}

}  // namespace kovu::bench
