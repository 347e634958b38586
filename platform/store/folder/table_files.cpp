/*
 * Loads a shapefile or dBASE table into an in-memory table and writes a table back as a set of
 * files that share a stem. Reading derives the schema from the attribute file and, for a
 * shapefile, the shapes, then pairs the two by record number. Writing completes a draft set beside
 * the target before it renames the files into place one by one. Writing and removing both walk
 * kExtensions, so a further kind of sister file belongs there.
 */
#include "platform/store/folder/table_files.h"

#include <unistd.h>

#include "platform/framework/files.h"
#include "platform/store/folder/dbase_file.h"
#include "platform/store/folder/shape_file.h"

namespace kovu::folder {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxFieldNameBytes = 10;
/// The last three are other programs' indexes, which a rewrite makes wrong.
constexpr std::string_view kExtensions[] = {".dbf", ".cpg", ".prj", ".shx", ".shp", ".qix", ".sbn", ".sbx"};

bool IsShapefile(const fs::path& file) { return EqualsNoCase(PathText(file.extension()), L".shp"); }

Ref<SpatialReference> ReadProjection(const fs::path& file, const FileHooks& hooks) {
  if (!fs::exists(file)) return SpatialReference::Unknown();
  // A device such as /dev/zero would be read until memory ran out.
  if (!fs::is_regular_file(file)) hooks.Refuse(Format(L"\"{}\" is no file.", PathText(file.filename())));
  // An absent projection is ordinary and reads as unknown, but one that is present and unreadable
  // refuses the whole table.
  try {
    return SpatialReference::FromWkt(ReadFile(file));
  } catch (const HrException& error) {
    hooks.Refuse(Format(L"its file \"{}\" holds no coordinate system that can be read: {}", PathText(file.filename()),
                        FromUtf8(error.what())));
  }
}

void WriteDraft(const fs::path& draft, FileHooks& hooks, Table& table) {
  DbaseFile::Write(SisterFile(draft, ".dbf"), hooks, table);
  if (!table.IsFeatureClass()) return;
  ShapeFile shapes(draft, hooks, *table.GetGeometryDef());
  // Each row appends exactly one record, even without a shape, since reading matches shape n to
  // attribute record n.
  for (const Row& row : table.Search({.fields = table.ShapeFieldName()})) shapes.Append(row.Shape());
  // With no draft projection, WriteTableFiles deletes the old one, so an unknown system stays
  // unknown when read again.
  if (!table.GetSpatialReference()->IsUnknown())
    WriteFile(SisterFile(draft, ".prj"), table.GetSpatialReference()->Wkt());
}

}  // namespace

// The given names are taken from the start: with "FID" among them, a file's own "fid" is appended
// as "fid_1".
RenamedFields::RenamedFields(std::vector<Field> fields) : fields_(std::move(fields)) {
  for (const Field& field : fields_) taken_.insert(field.name);
}

void RenamedFields::Append(Field field, size_t stem_length) {
  // An empty name is treated like a repeated one; its stem is empty too, so the first becomes
  // "_1".
  if (field.name.empty() || taken_.contains(field.name)) {
    const std::wstring stem = field.name.substr(0, stem_length);
    // Names are only ever added, so a copy found taken once stays taken.
    int& copy = next_copy_.try_emplace(stem, 1).first->second;
    // The increment goes through the reference into next_copy_, so the next repeat of this stem
    // resumes where this one stopped instead of trying "_1" again.
    do {
      field.name = Format(L"{}_{}", stem, copy++);
    } while (taken_.contains(field.name));
  }
  taken_.insert(field.name);
  fields_.push_back(std::move(field));
}

fs::path SisterFile(const fs::path& file, std::string_view extension) {
  // Only an extension wholly in capitals gives capitals: "A.SHP" leads to "A.DBF", but "A.Shp" to
  // "A.dbf".
  const std::wstring own = PathText(file.extension());
  return fs::path(file).replace_extension(own == ToUpper(own) ? ToUtf8(ToUpper(FromUtf8(extension)))
                                                              : std::string(extension));
}

bool FitsFolder(const Field& field) {
  // These two fit under any name, since reading makes both itself: the ID from the record's number
  // and the geometry from the shapes.
  if (field.type == FieldType::kOid || field.type == FieldType::kGeometry) return true;
  return field.type != FieldType::kBlob && ToUtf8(field.name).size() <= kMaxFieldNameBytes;
}

void CheckFolderField(const Field& field) {
  if (!FitsFolder(field)) {
    throw HrException(
        store_error::kInvalidName,
        Format(L"The field \"{}\" cannot be kept in a shapefile or dBASE table, which has no blobs and no "
               L"names of more than ten bytes of UTF-8, such as ten plain letters or five Cyrillic ones.",
               field.name));
  }
}

void ReadTableFiles(const fs::path& file, InMemoryClassBase& table) {
  FileHooks hooks(file);
  if (IsShapefile(file)) {
    // Named here, since shapelib tells only that the shapefile cannot be opened.
    for (const std::string_view extension : {".dbf", ".shx"}) {
      const fs::path lower = fs::path(file).replace_extension(extension);
      const fs::path upper = fs::path(file).replace_extension(ToUtf8(ToUpper(FromUtf8(extension))));
      if (!fs::exists(lower) && !fs::exists(upper)) {
        hooks.Refuse(Format(L"its file \"{}\", without which it cannot be read, is missing.",
                            PathText(SisterFile(file, extension).filename())));
      }
    }
  }
  const DbaseFile attributes(SisterFile(file, ".dbf"), hooks);
  std::optional<ShapeFile> shapes;
  std::vector<Field> fields = {MakeIdField(IsShapefile(file) ? L"FID" : L"OID")};
  if (IsShapefile(file)) {
    fields.push_back(
        MakeShapeField(shapes.emplace(file, hooks, ReadProjection(SisterFile(file, ".prj"), hooks)).Def()));
    // Both counts include deleted records, so one number addresses the same record in both files
    // below.
    if (shapes->Count() != attributes.Count()) {
      hooks.Refuse(Format(L"it holds {} shapes and its \"{}\" {} records, where each shape has one.", shapes->Count(),
                          PathText(SisterFile(file, ".dbf").filename()), attributes.Count()));
    }
  }
  // This is 2 for a shapefile and 1 for a plain table, and must be taken before the fields are
  // moved away. Subtracting it from a row's field index gives the attribute file's column.
  const int first = static_cast<int>(fields.size());
  RenamedFields renamed(std::move(fields));
  // Three characters are left for the suffix: a second "POPULATION" becomes "POPULAT_1", and up to
  // "_99" a name in ASCII stays within ten bytes.
  for (const Field& field : attributes.GetFields()) renamed.Append(field, kMaxFieldNameBytes - 3);
  table.Create(MakeTableSchema({PathText(file.filename()), std::move(renamed).Take()}));

  // One buffer serves all records, so the loop must set the shape and each field every time, or a
  // value of the previous record would remain.
  const Ref<Row> row = table.CreateRowBuffer();
  for (int record = 0; record < attributes.Count(); ++record) {
    // A deleted record still uses up its number: if the second of three is deleted, the rows have
    // the IDs 0 and 2.
    if (attributes.IsDeleted(record)) continue;
    if (shapes) row->SetShape(shapes->Read(record));
    for (int field = first; field < row->GetFields().Count(); ++field)
      row->Set(field, attributes.Read(record, field - first));
    row->SetId(record);
    table.InsertKeepingId(*row);
  }
}

// The thread's ID in the draft's name keeps two threads that write the same table from sharing
// draft files.
void WriteTableFiles(const fs::path& file, Table& table) {
  // Cut short where the folder would not take the whole name, so that a table of any name that it takes is written.
  const fs::path draft = PathBeside(file.parent_path() / fmt::format(".{}-{}", gettid(), file.stem().string()), ".shp");
  try {
    FileHooks hooks(file);
    WriteDraft(draft, hooks, table);
    // Closing the shapefile at the end of WriteDraft still writes its headers, and a destructor
    // returns no result, so the hooks are asked once more before any old file is touched.
    hooks.Require();
    // All before any, so that a refused file leaves the old table whole.
    for (const std::string_view extension : kExtensions) {
      if (fs::exists(SisterFile(draft, extension))) RefuseToReplaceOtherThanFile(SisterFile(file, extension));
    }
    for (const std::string_view extension : kExtensions) {
      if (fs::exists(SisterFile(draft, extension))) {
        fs::rename(SisterFile(draft, extension), SisterFile(file, extension));
      } else if (table.IsFeatureClass()) {
        // An old file without a new counterpart would describe the previous shapes, as a spatial
        // index does. For a plain table the loop touches only what the draft holds.
        fs::remove(SisterFile(file, extension));
      }
    }
  } catch (...) {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing in place of the first exception. Drafts
    // already renamed are simply not found.
    for (const std::string_view extension : kExtensions) fs::remove(SisterFile(draft, extension), ignored);
    throw;
  }
}

// A plain table loses only the first two entries of kExtensions, ".dbf" and ".cpg", so these must
// stay in front.
void RemoveTableFiles(const fs::path& file) {
  for (const std::string_view extension :
       std::span(kExtensions).first(IsShapefile(file) ? std::size(kExtensions) : 2)) {
    std::error_code error;
    // A file that was not there gives false without an error and is passed over, since several
    // sister files are optional.
    if (fs::remove(SisterFile(file, extension), error) || !error) continue;
    throw HrException(store_error::kStorage,
                      Format(L"\"{}\" cannot be deleted: {}.", PathText(file), FromUtf8(error.message())));
  }
}

}  // namespace kovu::folder
