-- The roads of an OpenStreetMap extract that a car may use, with the fields that streets.xml reads.
SELECT
  geometry,
  COALESCE(name, hstore_get_value(other_tags, 'ref')) AS Name,
  highway AS Kind,
  ST_Length(geometry, 1) AS Meters,
  CAST(COALESCE(hstore_get_value(other_tags, 'maxspeed'), 0) AS REAL)
    * (CASE WHEN hstore_get_value(other_tags, 'maxspeed') LIKE '%mph' THEN 1.609 ELSE 1 END) AS MaxSpeed,
  hstore_get_value(other_tags, 'oneway') AS Oneway,
  hstore_get_value(other_tags, 'junction') AS Junction
FROM lines
WHERE highway IN ('motorway', 'motorway_link', 'trunk', 'trunk_link', 'primary', 'primary_link', 'secondary',
                  'secondary_link', 'tertiary', 'tertiary_link', 'unclassified', 'residential', 'living_street')
  -- The most specific tag that is present decides, as routers read them: motorcar=yes opens a road that
  -- motor_vehicle=no closes for other vehicles.
  AND COALESCE(hstore_get_value(other_tags, 'motorcar'), hstore_get_value(other_tags, 'motor_vehicle'),
               hstore_get_value(other_tags, 'vehicle'), hstore_get_value(other_tags, 'access'), '')
      NOT IN ('no', 'private')
