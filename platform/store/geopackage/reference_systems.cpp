/*
 * Maps spatial references to rows of gpkg_spatial_ref_sys and back. Reading builds an object from
 * a row's definition and EPSG code. Writing looks for a row that already describes the system and
 * inserts one only if there is none, so a system that is written again reuses its row. Both need
 * the table that CreateReferenceSystems makes.
 */
#include "platform/store/geopackage/reference_systems.h"

namespace kovu::geopackage {
namespace {

constexpr int32_t kUndefinedId = -1;
constexpr int32_t kFirstOwnId = 100'000;
constexpr int32_t kLastEpsgCode = 32'767;

}  // namespace

void CreateReferenceSystems(sqlite::Connection& db) {
  // WGS 84 is spelt out so that creating a database does not have to open PROJ's.
  db.RunScript(R"sql(
    CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY,
        organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL,
        description TEXT);
    INSERT INTO gpkg_spatial_ref_sys VALUES
        ('Undefined Cartesian SRS', -1, 'NONE', -1, 'undefined', NULL),
        ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', NULL),
        ('WGS 84', 4326, 'EPSG', 4326,
         'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],' ||
         'AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],' ||
         'UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]]', NULL))sql");
}

Ref<SpatialReference> ReadReferenceSystem(sqlite::Connection& db, int32_t srs_id) {
  // Another organization's number is read as 0, so that it is not taken for an EPSG code.
  sqlite::Statement row = db.Query(
      "SELECT definition, iif(organization = 'EPSG' COLLATE NOCASE, organization_coordsys_id, 0) "
      "FROM gpkg_spatial_ref_sys WHERE srs_id = ?",
      srs_id);
  return row.Step() ? SpatialReference::FromWkt(row.Bytes(0), static_cast<int32_t>(row.Int(1)))
                    : SpatialReference::Unknown();
}

int32_t WriteReferenceSystem(sqlite::Connection& db, const SpatialReference& reference) {
  if (reference.IsUnknown()) return kUndefinedId;
  const std::string wkt = reference.Wkt();
  const int32_t code = reference.FactoryCode();
  // A system with a vertical part is matched by its definition alone; by code it could get a row
  // that lacks that part.
  const bool is_epsg = !reference.Vertical() && code > 0 && code <= kLastEpsgCode;
  sqlite::Statement known = db.Query(
      "SELECT srs_id FROM gpkg_spatial_ref_sys "
      "WHERE definition = ? OR (organization = 'EPSG' COLLATE NOCASE AND organization_coordsys_id = ?)",
      wkt, is_epsg ? code : 0);
  if (known.Step()) return static_cast<int32_t>(known.Int(0));

  const bool code_is_free = is_epsg && !db.QueryInt("SELECT 1 FROM gpkg_spatial_ref_sys WHERE srs_id = ?", code);
  // The ID after the table's greatest, but at least kFirstOwnId: 100000 if the greatest is 4326,
  // then 100001.
  const auto id =
      code_is_free
          ? code
          : static_cast<int32_t>(db.QueryInt("SELECT max(max(srs_id) + 1, ?) FROM gpkg_spatial_ref_sys", kFirstOwnId));
  // If code 3857 is already the ID of another system's row, the new row gets an ID such as 100000
  // but keeps 3857 as its organization's code, by which the next call finds it.
  db.Run(
      "INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, organization, organization_coordsys_id, definition) "
      "VALUES (?, ?, ?, ?, ?)",
      reference.Name(), id, is_epsg ? "EPSG" : "NONE", is_epsg ? code : id, wkt);
  return id;
}

}  // namespace kovu::geopackage
