#pragma once

#include <filesystem>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/data_type.h"

// Sound things whose stored forms seed the fuzzer.

namespace kovu::fuzz {

std::vector<Ref<Geometry>> SampleShapes();
/// One of every class of the module that can be saved when new, and some filled ones.
std::vector<Ref<IUnknown>> SampleObjects();
std::vector<Ref<gp::DataType>> SampleValueTypes();
/// A temporary project whose map holds layers of each kind.
const std::filesystem::path& SampleProject();

}  // namespace kovu::fuzz
