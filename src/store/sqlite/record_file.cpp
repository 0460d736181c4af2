/*
 * Creates an empty record file exclusively with owner-only permissions, then writes its schema in
 * one immediate transaction. A failed schema write removes the new file and its journal, and a
 * successful one fsyncs the parent directory. The file also removes record files and recognises
 * them by their header alone.
 */
#include "store/sqlite/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "store/sqlite/record_header.h"
#include "store/sqlite/schema.h"
#include "store/sqlite/connection.h"

namespace qinghe {
namespace {

// Makes the new directory entry itself durable.
void sync_parent_directory(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, so "学生.edb" syncs the working directory.
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When the directory cannot be opened, the sync is skipped and creation still succeeds.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Creates the empty file exclusively, so that an existing file is never touched.
bool create_empty_private_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open is masked by the umask, so fchmod sets 0600 exactly.
    const bool ok = ::fchmod(fd, 0600) == 0;  // whatever the umask says
    ::close(fd);
    return ok;
}

bool write_schema(const std::string& path, std::span<const FieldDef> fields,
                  std::span<const std::string_view> indexed_fields) {
    sql::Database db;
    if (!db.open(path, SQLITE_OPEN_READWRITE) || !configure_record_connection(db)) return false;
    // The whole schema commits together or not at all.
    const std::string sql = "BEGIN IMMEDIATE;" + schema_sql(fields, indexed_fields) + "COMMIT;";
    if (db.execute(sql.c_str())) return true;
    // A statement that failed may leave the transaction open.
    if (db.in_transaction()) db.execute("ROLLBACK");
    return false;
}

}  // namespace

bool create_record_file(const std::string& path, const RecordLayout& layout) {
    return create_record_file(path, layout.fields, layout.indexed_fields);
}

bool create_record_file(const std::string& path, std::span<const FieldDef> fields,
                        std::span<const std::string_view> indexed_fields) {
    if (path.empty() || !valid_field_list(fields, indexed_fields)) return false;
    if (!create_empty_private_file(path)) return false;
    if (!write_schema(path, fields, indexed_fields)) {
        // Only a file this call created exclusively is removed here.
        remove_record_file(path);
        return false;
    }
    sync_parent_directory(path);
    return true;
}

void remove_record_file(const std::string& path) {
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
}

bool looks_like_record_file(const std::string& path) {
    return check_record_file_header(path) == HeaderCheck::RecordFile;
}

}  // namespace qinghe
