/*
 * Builds the program's schema on a PostgreSQL server and checks it, all as SQL text sent over a
 * Connection. It maps field kinds to column types, quotes the names of tables and their id
 * sequences, and builds the expression that gives a new row its id. It also checks the version,
 * takes the advisory lock and grants rights to a desk role. The creating functions work in the
 * caller's running transaction and stop at the first statement that fails. The checking functions
 * return false only when the server gives no answer, and give their verdict through an out
 * parameter or a reason string.
 */
#include "store/pg/schema.h"

#include <cstdlib>

#include "store/pg/connection.h"
#include "store/core/record_format.h"

namespace qinghe::pg {

// Int8 shares smallint with Int16 because PostgreSQL has no one-byte integer type.
// read_table_fields compares these same strings with format_type, so a changed spelling makes
// every existing table fail that check.
std::string_view column_type(Kind k) {
    switch (k) {
        case Kind::Boolean: return "boolean";
        case Kind::Int8:
        case Kind::Int16: return "smallint";
        case Kind::Int32: return "integer";
        case Kind::Int64: return "bigint";
        case Kind::Float32: return "real";
        case Kind::Number: return "double precision";
        case Kind::Text: return "text";
        case Kind::DateTime: return "timestamp(0) without time zone";
    }
    // Reached only with a Kind value outside the named enumerators, since the switch returns for
    // each of them.
    return "text";
}

// Both parts are quoted separately, so a table such as 学生 becomes qinghe."学生" and a dot or quote
// in the name cannot split the identifier.
std::string table_identifier(std::string_view table) {
    return quote_identifier(kSchema) + "." + quote_identifier(table);
}

// The suffix is added before quoting, so the result is one quoted name, e.g. qinghe."打卡_id_seq".
// create_record_table and add_missing_id_sequences create the sequence under that same name.
std::string id_sequence_identifier(std::string_view table) {
    return table_identifier(std::string(table) + "_id_seq");
}

namespace {

// The table's id sequence as a regclass, NULL when the table has none.
std::string sequence_regclass(std::string_view table) {
    std::string sequence = "to_regclass('";
    // The quoted identifier goes inside an SQL string literal, so each single quote in it is
    // doubled; a name with a quote still makes one literal that to_regclass can resolve.
    for (const char c : id_sequence_identifier(table)) sequence += c == '\'' ? std::string("''") : std::string(1, c);
    return sequence + "')";
}

}  // namespace

// With is_called false, the next nextval returns 1 itself rather than 2.
std::string restart_ids_sql(std::string_view table) {
    return "SELECT setval(" + sequence_regclass(table) + ", 1, false)";
}

// Worked case: the rows were imported up to id 40 and the sequence stands at 5. nextval gives 6
// and last is 41, so setval moves the sequence to 41 and returns 41, and the next row's nextval
// gives 42. When the sequence is already ahead (n >= last), n is used as it is.
std::string next_id_sql(std::string_view table) {
    // The same to_regclass text appears twice, so both calls name the same sequence or both give
    // NULL.
    const std::string sequence = sequence_regclass(table);
    // nextval of a missing sequence (to_regclass gives NULL) is NULL. The subquery is
    // not merged into the statement (its nextval is volatile), so nextval runs once.
    return "(SELECT CASE WHEN s.n IS NULL THEN s.last ELSE CASE WHEN s.n >= s.last THEN s.n ELSE setval(" + sequence +
           ", s.last) END END FROM (SELECT nextval(" + sequence + ") AS n, (SELECT coalesce(max(id), 0) + 1 FROM " +
           table_identifier(table) + ") AS last) s)";
}

namespace {

// The record tables of the schema that have no id sequence.
std::string tables_without_sequence_sql() {
    // Lists the schema's ordinary tables (relkind 'r') except the two bookkeeping tables, keeping
    // those whose <name>_id_seq does not resolve. quote_ident builds the same quoted form that
    // id_sequence_identifier gives, so a name that needs quoting is still found.
    return "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = '" +
           std::string(kSchema) + "' AND c.relkind = 'r' AND c.relname NOT IN ('schema_version', 'fields') AND " +
           "to_regclass(quote_ident(n.nspname) || '.' || quote_ident(c.relname || '_id_seq')) IS NULL";
}

}  // namespace

bool has_id_sequences(Connection& conn, bool& all_there) {
    // NOT EXISTS turns that list into a single boolean row; an empty schema counts as all there.
    Result r = conn.exec("SELECT NOT EXISTS (" + tables_without_sequence_sql() + ")");
    if (!r) return false;
    // all_there is written only after the query succeeded; on false it keeps the caller's value.
    all_there = std::string_view(PQgetvalue(r.get(), 0, 0)) == "t";
    return true;
}

// If any CREATE fails, the whole DO statement fails, so no sequence from this call survives and
// run reports the failure.
bool add_missing_id_sequences(Connection& conn) {
    // Each sequence starts behind its table's last id, and the first new row moves it up.
    return conn.run("DO $$ DECLARE t text; BEGIN FOR t IN " + tables_without_sequence_sql() +
                    " LOOP EXECUTE format('CREATE SEQUENCE %I.%I OWNED BY %I.%I.id', '" + std::string(kSchema) +
                    "', t || '_id_seq', '" + std::string(kSchema) + "', t); END LOOP; END $$");
}

bool schema_absent(Connection& conn, bool& absent) {
    // The count comes back as text, so absence is the string "0".
    Result r = conn.exec("SELECT count(*) FROM pg_namespace WHERE nspname = $1", {std::string(kSchema)});
    if (!r) return false;
    absent = std::string_view(PQgetvalue(r.get(), 0, 0)) == "0";
    return true;
}

// The steps run in order: the version table exists, it has exactly one row, the application id
// matches, then the version matches. The first step that fails sets why. to_regclass gives NULL
// instead of an error for a missing table, so a missing schema gives the "no data" message, not a
// query failure.
bool schema_is_current(Connection& conn, std::string& why) {
    Result r = conn.exec("SELECT to_regclass($1) IS NOT NULL", {table_identifier("schema_version")});
    if (!r) {
        why = "无法读取数据版本：" + conn.problem();
        return false;
    }
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) != "t") {
        why = "没有青禾班务通的数据（请先用 qinghe-init --postgresql 建立）";
        return false;
    }
    r = conn.exec("SELECT application_id, version FROM " + table_identifier("schema_version"));
    // Zero rows and several rows both count as a damaged table.
    if (!r || PQntuples(r.get()) != 1) {
        why = "的数据版本表已损坏";
        return false;
    }
    // Text that is not a number reads as 0, which fails the comparisons below.
    const long app = std::strtol(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    const long version = std::strtol(PQgetvalue(r.get(), 0, 1), nullptr, 10);
    if (app != kRecordFileApplicationId) {
        why = "的数据不是青禾班务通的数据";
        return false;
    }
    if (version != kRecordFileFormatVersion) {
        why = "的数据版本为 " + std::to_string(version) + "，本程序只认版本 " +
              std::to_string(kRecordFileFormatVersion);
        return false;
    }
    return true;
}

bool hold_schema_shared(Connection& conn, std::string& why) {
    // The try form never waits. It is refused at once while another session holds the key
    // exclusively, and any number of sessions may hold it shared. A session-level lock lasts until
    // the connection ends.
    Result r = conn.exec("SELECT pg_try_advisory_lock_shared($1::bigint)", {std::to_string(kSchemaLockKey)});
    if (!r) {
        why = "无法读取数据版本：" + conn.problem();
        return false;
    }
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) != "t") {
        why = "的数据正在升级，请稍后再连接";
        return false;
    }
    return true;
}

bool lock_schema_for_change(Connection& conn, std::string& why) {
    const std::string key = std::to_string(kSchemaLockKey);
    Result r = conn.exec("SELECT pg_try_advisory_lock($1::bigint)", {key});
    if (!r) {
        why = conn.problem();
        return false;
    }
    // The holders are counted only after a refusal, leaving out this session's own pid. objsubid 1
    // selects locks taken with a bigint key.
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) == "t") return true;
    // A bigint key is kept as its high and low halves; advisory locks are per database.
    Result holders = conn.exec(
        "SELECT count(DISTINCT pid) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 1 AND "
        "database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
        "classid::bigint = ($1::bigint >> 32) AND objid::bigint = ($1::bigint & 4294967295) AND pid <> "
        "pg_backend_pid()",
        {key});
    // If counting fails, the message uses the word 一些 ("some") instead of a number, so the refusal
    // is still explained.
    const std::string n = holders ? PQgetvalue(holders.get(), 0, 0) : "一些";
    why = "还有 " + n + " 个连接（前台的程序）在用数据库服务器上的数据：请先关闭所有前台的青禾班务通";
    return false;
}

bool create_schema(Connection& conn) {
    // The four statements run in order and stop at the first failure: the schema, the version
    // table, its single row with the current application id and version, then the field-list table
    // keyed by (file, pos).
    const std::string s = quote_identifier(kSchema);
    return conn.run("CREATE SCHEMA " + s) &&
           conn.run("CREATE TABLE " + table_identifier("schema_version") +
                    "(application_id integer NOT NULL, version integer NOT NULL)") &&
           conn.run("INSERT INTO " + table_identifier("schema_version") + " VALUES ($1, $2)",
                    {std::to_string(kRecordFileApplicationId), std::to_string(kRecordFileFormatVersion)}) &&
           conn.run("CREATE TABLE " + table_identifier("fields") +
                    "(file text NOT NULL, pos integer NOT NULL, name text NOT NULL, kind text NOT NULL, "
                    "PRIMARY KEY (file, pos))");
}

bool create_record_table(Connection& conn, std::string_view table, std::span<const FieldDef> fields,
                         std::span<const std::string_view> indexed_fields) {
    // An empty name or a field list rejected by valid_field_list is refused before anything is
    // sent.
    if (table.empty() || !valid_field_list(fields, indexed_fields)) return false;
    // The columns go id, deleted, then the fields in order, which is the exact layout
    // read_table_fields later demands.
    std::string sql = "CREATE TABLE " + table_identifier(table) +
                      "(id bigint PRIMARY KEY, deleted boolean NOT NULL DEFAULT false";
    for (const FieldDef& f : fields)
        sql += ", " + quote_identifier(f.name) + " " + std::string(column_type(f.kind));
    sql += ")";
    if (!conn.run(sql)) return false;
    // OWNED BY ties the sequence to the id column, so dropping the table drops the sequence too.
    if (!conn.run("CREATE SEQUENCE " + id_sequence_identifier(table) + " OWNED BY " + table_identifier(table) + ".id"))
        return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Positions are 1-based: the third field is stored as pos 3.
        if (!conn.run("INSERT INTO " + table_identifier("fields") + " VALUES ($1, $2, $3, $4)",
                      {std::string(table), std::to_string(i + 1), std::string(fields[i].name),
                       std::string(kind_name(fields[i].kind))}))
            return false;
    }
    for (const std::string_view f : indexed_fields) {
        // An index is named table_field, e.g. 学生_学号, and quoted as one identifier; CREATE INDEX
        // puts it in the table's own schema.
        const std::string index = std::string(table) + "_" + std::string(f);
        if (!conn.run("CREATE INDEX " + quote_identifier(index) + " ON " + table_identifier(table) + "(" +
                      quote_identifier(f) + ")"))
            return false;
    }
    return true;
}

bool grant_desk_role(Connection& conn, std::string_view role, std::string& why) {
    const std::string name(role);
    // Column 1 is checked before column 0, so a running role that names itself gets the "same
    // role" message even when it is a superuser.
    Result r = conn.exec("SELECT rolsuper, rolname = current_user FROM pg_roles WHERE rolname = $1", {name});
    if (!r) {
        why = conn.problem();
        return false;
    }
    if (PQntuples(r.get()) == 0) {
        why = "服务器上没有角色 " + name + "（请先用 createuser 建立前台的角色）";
        return false;
    }
    if (std::string_view(PQgetvalue(r.get(), 0, 1)) == "t") {
        why = "前台的角色 " + name + " 就是建立数据的角色本身：前台应当用另一个角色登录";
        return false;
    }
    if (std::string_view(PQgetvalue(r.get(), 0, 0)) == "t") {
        why = "角色 " + name + " 是超级用户，可以删除数据表，不能作为前台的角色";
        return false;
    }
    // The grants below cover the tables that exist now. The two ALTER DEFAULT PRIVILEGES
    // statements give the same rights on tables and sequences the running role creates later.
    const std::string schema = quote_identifier(kSchema);
    const std::string to = " TO " + quote_identifier(role);
    std::string records;
    Result tables = conn.exec(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND c.relkind = 'r' AND c.relname NOT IN ('schema_version', 'fields') ORDER BY 1",
        {std::string(kSchema)});
    if (!tables) {
        why = conn.problem();
        return false;
    }
    // Sorted table names are joined into one comma-separated GRANT target. With no record tables
    // the table grant is skipped, since a GRANT needs a target.
    for (int i = 0; i < PQntuples(tables.get()); ++i)
        records += (records.empty() ? "" : ", ") + table_identifier(PQgetvalue(tables.get(), i, 0));
    // USAGE without CREATE: the desk finds the tables but cannot add one. Only a
    // table's owner may alter, truncate or drop it, and the owner is the running role.
    const bool ok =
        conn.run("GRANT USAGE ON SCHEMA " + schema + to) &&
        conn.run("GRANT SELECT ON " + table_identifier("schema_version") + ", " + table_identifier("fields") + to) &&
        (records.empty() || conn.run("GRANT SELECT, INSERT, UPDATE, DELETE ON " + records + to)) &&
        conn.run("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " + schema + to) &&
        conn.run("ALTER DEFAULT PRIVILEGES IN SCHEMA " + schema + " GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES" +
                 to) &&
        conn.run("ALTER DEFAULT PRIVILEGES IN SCHEMA " + schema + " GRANT USAGE, SELECT, UPDATE ON SEQUENCES" + to);
    // The chain stops at the first refused statement, so why holds that statement's reason and the
    // later grants were never sent.
    if (!ok) why = conn.problem();
    return ok;
}

bool read_table_fields(Connection& conn, std::string_view table, std::vector<StoredField>& out) {
    // On false, out may hold a partial list.
    out.clear();
    Result list = conn.exec("SELECT name, kind FROM " + table_identifier("fields") + " WHERE file = $1 ORDER BY pos",
                            {std::string(table)});
    // No rows in the field list means there is no such record table.
    if (!list || PQntuples(list.get()) == 0) return false;
    for (int r = 0; r < PQntuples(list.get()); ++r) {
        StoredField f;
        f.name = PQgetvalue(list.get(), r, 0);
        if (!kind_from_name(PQgetvalue(list.get(), r, 1), f.kind)) return false;
        out.push_back(std::move(f));
    }
    // The table has exactly id, deleted and the listed fields, in this order and of these types.
    Result cols = conn.exec(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
        "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {table_identifier(table)});
    // A missing table gives NULL from to_regclass and so no attribute rows, which fails the count.
    // Dropped columns stay in pg_attribute and are skipped. For example, three fields require
    // exactly five columns.
    if (!cols || PQntuples(cols.get()) != static_cast<int>(out.size()) + 2) return false;
    const auto column = [&](int r, std::string_view name, std::string_view type) {
        return name == PQgetvalue(cols.get(), r, 0) && type == PQgetvalue(cols.get(), r, 1);
    };
    if (!column(0, "id", "bigint") || !column(1, "deleted", "boolean")) return false;
    // Field i must be column i + 2, with the same name and exactly the format_type spelling that
    // column_type gives, e.g. "timestamp(0) without time zone".
    for (size_t i = 0; i < out.size(); ++i)
        if (!column(static_cast<int>(i) + 2, out[i].name, column_type(out[i].kind))) return false;
    return true;
}

}  // namespace qinghe::pg
