#include "store/ledger_start.h"

#include <filesystem>
#include <system_error>

#include "store/backend_choice.h"
#include "store/core/layouts.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/schema.h"
#include "store/sqlite/backup_folders.h"
#include "store/sqlite/record_file.h"

namespace qinghe {
namespace {

namespace fs = std::filesystem;

// Anything by that name counts, a broken link or a file that cannot be looked at too.
bool there(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

LedgerStart prepare_file(const fs::path& folder) {
    const fs::path ledger = folder / std::string(kLedgerLayout.file_name);
    if (there(ledger)) return {};
    if (newest_backup_of(ledger)) return {LedgerAtStart::Lost};
    // Only a school's folder gets one: where none of the other files is either, the
    // program says what is missing and makes nothing.
    bool school = false;
    for (const RecordLayout* layout : all_layouts())
        if (layout != &kLedgerLayout && there(folder / std::string(layout->file_name))) school = true;
    if (!school) return {};
    if (create_record_file(ledger.string(), kLedgerLayout)) return {LedgerAtStart::Created};
    return {LedgerAtStart::Failed, ledger.string() + "：无法建立"};
}

LedgerStart prepare_table(const std::string& folder) {
    LedgerStart start;
    std::string conninfo;
    if (!read_connection_file(folder, conninfo, start.problem)) return {};  // the first open says why
    auto conn = pg::borrow_connection(conninfo);
    if (!conn->ready()) return {};
    const std::string table(kLedgerLayout.file_name.substr(0, kLedgerLayout.file_name.size() - 4));
    // The tables of a school set up before each had its id sequence get theirs when the
    // desk may add them; a desk that may not goes on without (its new ids are then the
    // next after the last, and two desks meeting on one try again).
    bool sequences = true;
    if (pg::has_id_sequences(*conn, sequences) && !sequences) pg::add_missing_id_sequences(*conn);
    pg::Result r = conn->exec("SELECT to_regclass($1) IS NOT NULL", {pg::table_identifier(table)});
    if (r && std::string_view(PQgetvalue(r.get(), 0, 0)) == "t") return {};
    // Two desks starting at once: the one that comes second finds the table there.
    if (conn->run("BEGIN") && conn->run("LOCK TABLE " + pg::table_identifier("schema_version") + " IN EXCLUSIVE MODE")) {
        r = conn->exec("SELECT to_regclass($1) IS NOT NULL", {pg::table_identifier(table)});
        if (r && std::string_view(PQgetvalue(r.get(), 0, 0)) == "t") {
            conn->run("ROLLBACK");
            return {};
        }
        // A field list left by a table dropped by hand would stand in the way.
        if (conn->run("DELETE FROM " + pg::table_identifier("fields") + " WHERE file = $1", {table}) &&
            pg::create_record_table(*conn, table, kLedgerLayout.fields, kLedgerLayout.indexed_fields) &&
            conn->run("COMMIT")) {
            conn->field_lists.erase(table);
            return {LedgerAtStart::Created};
        }
    }
    start = {LedgerAtStart::Failed, conn->problem()};
    if (conn->in_transaction()) conn->run("ROLLBACK");
    return start;
}

}  // namespace

LedgerStart prepare_ledger(const std::string& folder) {
    switch (backend_for_folder(folder)) {
        case Backend::Server: return prepare_table(folder);
        case Backend::RecordFiles: break;
    }
    return prepare_file(fs::path(folder));
}

}  // namespace qinghe
