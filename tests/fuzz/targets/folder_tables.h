#pragma once

#include <string>
#include <string_view>
#include <vector>

// The files of a folder's tables as a user hands them over: shapefiles, dBASE tables, a GeoPackage that another program
// wrote, and a legacy turn table for the tool that converts it.
namespace kovu::fuzz {

/// A shapefile of each shape type, with and without Z and M, each as one input of its three files.
std::vector<std::string> ShapefileSeeds();
/// Writes the input's ".shp", ".shx" and ".dbf" into a folder, opens the shapefile and reads every row.
void ReadShapefile(const std::string& input);

/// dBASE tables of each type of field, one of them without rows.
std::vector<std::string> DbaseSeeds();
/// Writes the input as a ".dbf", opens it as a table and reads every row.
void ReadDbase(const std::string& input);

/// Texts for a database's columns of dates, one a line.
std::vector<std::string> GeoPackageDateSeeds();
/// Stores each line of the input, as another program may, in a GeoPackage table's columns of dates and of numbers, and
/// reads each row and the rows that a where clause on them selects.
void ReadGeoPackageDates(const std::string& input);

/// Turn tables that name the streets of a small town by their junctions and edges.
std::vector<std::string> TurnTableSeeds();
/// Converts the input, as a ".dbf" turn table, into turn features on the streets of a small town.
void ReadTurnTable(const std::string& input);

/// Files as one input: each but the last as its length in four bytes and then its bytes, and the last as all that is
/// left. Where the input ends early the files after are empty; a length past the end takes what is left.
std::string PackFiles(const std::vector<std::string>& files);
std::vector<std::string> UnpackFiles(std::string_view input, size_t count);

}  // namespace kovu::fuzz
