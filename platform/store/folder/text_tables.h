#pragma once

#include <filesystem>
#include <string_view>

#include "platform/store/dataset.h"
#include "platform/store/memory/in_memory_class_base.h"

// CSV and GeoJSON files of a folder, read as tables that are not written back.
//
// A CSV file has a header of field names. A column or property whose name another field has already, such as "OID",
// takes the name with "_1" or the next free number after it. A column whose every value is a number holds numbers; any
// other holds texts, and an empty cell is null in a column of numbers. Each row's ObjectID is the line that it starts
// on, so that what names a row names its line. Its points are named after the file's name, as GDAL's options name them:
//
//     stops.csv?X_POSSIBLE_NAMES=lon&Y_POSSIBLE_NAMES=lat&A_SRS=EPSG:4326
//
// Each *_POSSIBLE_NAMES lists candidates, separated by commas, of which the first that the header has counts, without
// regard to case. A point without both coordinates is null; a coordinate that is not a number is refused. A GeoJSON
// file is in WGS 84 unless it names another system in "crs".

namespace kovu::folder {

/// Whether a file of this name, with or without options, is read as a text table.
bool IsTextTableName(std::wstring_view name);

/// A feature class where it has shapes: a GeoJSON file, and a CSV file whose options name its coordinates.
DatasetType TextTableType(std::wstring_view name);

/// "stops.csv" of "stops.csv?X_POSSIBLE_NAMES=lon".
std::wstring_view WithoutOptions(std::wstring_view name);

/// The part of a path before a text file's options, which may hold a "/", as the WKT of most projected systems does in
/// its name: "in/stops.csv" of "in/stops.csv?A_SRS=PROJCS[\"WGS 84 / UTM zone 32N\",...". What follows a file's name is
/// the rest of a folder's name where it does not begin with one of the options, as "v1.csv?2" is in
/// "in/v1.csv?2/stops.shp", or where a folder of that name is there, as "in/a.csv?A_SRS=x" may be: the options are
/// then looked for further on, and the path is whole where there are none.
std::wstring_view TextFileBeforeOptions(std::wstring_view path);

/// Fills an empty table with the file's rows, those of GeoJSON numbered from 0 like those of a dBASE table. `name` is
/// the file's name with its options. Throws E_INVALIDARG, naming the file, for options or contents that cannot be read.
/// Returns whether the file tells the type of its shapes: a GeoJSON file with no shapes does not, and its table then
/// takes points.
bool ReadTextTable(const std::filesystem::path& folder, std::wstring_view name, InMemoryClassBase& table);

}  // namespace kovu::folder
