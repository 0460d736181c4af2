#include "store/pg/record_table.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "store/core/filter.h"
#include "store/pg/schema.h"
#include "store/core/record_errors.h"
#include "store/core/stored_text.h"
#include "store/core/text_forms.h"

namespace qinghe {

std::unique_ptr<RecordBackend> open_pg_record_table(const PgTableName& name, std::string& problem) {
    std::string conninfo;
    if (!read_connection_file(name.folder, conninfo, problem)) return nullptr;
    pg::Borrowed conn = pg::borrow_connection(conninfo);
    if (!conn->ready()) {
        problem = conn->problem();
        return nullptr;
    }
    std::vector<StoredField> fields;
    if (const auto known = conn->field_lists.find(name.table); known != conn->field_lists.end()) {
        fields = known->second;
    } else {
        if (!pg::read_table_fields(*conn, name.table, fields)) {
            // A missing table is a missing file; a failed read has a reason to give.
            problem = conn->problem();
            return nullptr;
        }
        conn->field_lists.emplace(name.table, fields);
    }
    return std::make_unique<pg::RecordTable>(std::move(conn), name.table, name.folder + "/" + name.table + ".edb",
                                             std::move(fields));
}

namespace pg {
namespace {

// Pages of the plain walk grow while it goes on, up to this many records; a filter's
// matches are fetched in smaller pages, as most searches stop at the first.
constexpr size_t kFirstPage = 64;
constexpr size_t kLargestPage = 4096;
// A filter's matches are selected at once by a cursor on the server (as the bare
// query would select them) and fetched from it a page at a time, the next page asked
// for while this side reads the last; a walk through the whole file goes on from its
// first page with a cursor too.
constexpr size_t kFirstMatchPage = 1024;
constexpr size_t kStreamPage = 8192;
// An append that meets another desk's append at the same id tries again.
constexpr int kAppendAttempts = 20;

// A search by number finds the few records of one student, and a day's search the few
// check-ins of one day: one plain statement with a limit answers them in one round
// trip, where a cursor would need its read transaction around it. Wider searches
// stream through a cursor.
bool few_matches(const Filter& filter) {
    return !filter.empty() && std::all_of(filter.begin(), filter.end(), [](const Condition& c) {
        return c.op == Condition::Op::NumberEquals ||
               (c.op == Condition::Op::DateWithin && date_part(c.last_day).seconds <= date_part(c.first_day).seconds);
    });
}

// " WHERE ..." of a read from id `from` on, or nothing: the filter's conditions (each
// " AND (...)", their parameters already in `params`) and the first id, taken as the
// next parameter. A read from the start leaves the id out, which would only cost the
// planner a look at the id index.
std::string where_clause(const std::string& conditions, int64_t from, std::vector<Param>& params) {
    std::string where = conditions;
    if (from != INT64_MIN) {
        params.push_back(std::to_string(from));
        where += " AND id >= $" + std::to_string(params.size()) + "::int8";
    }
    return where.empty() ? std::string() : " WHERE" + where.substr(4);
}

std::string real_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string float_text(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

template <class T>
T parse_real(std::string_view s) {
    if (const std::optional<double> whole = plain_whole_number(s)) return static_cast<T>(*whole);
    if (s == "NaN") return std::numeric_limits<T>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<T>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<T>::infinity();
    T v{};
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::string hex_bytea(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    for (const char c : s) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

class Builder {
public:
    Builder(std::vector<Param>& params, int first) : params_(params), next_(first) {}
    std::string add(std::string value, std::string_view type) {
        params_.push_back(std::move(value));
        return "$" + std::to_string(next_++) + "::" + std::string(type);
    }

private:
    std::vector<Param>& params_;
    int next_;
};

const StoredField& checked_field(const std::vector<StoredField>& fields, const Condition& c,
                                 const std::string& file) {
    const int i = field_index(fields, c.field);
    if (i < 0) fatal_no_such_field(file, c.field);
    const StoredField& f = fields[static_cast<size_t>(i)];
    switch (c.op) {
        case Condition::Op::NumberEquals:
            if (!is_numeric(f.kind)) fatal_not_a_number(file, c.field);
            break;
        case Condition::Op::TextContains:
        case Condition::Op::TextEquals:
            if (f.kind != Kind::Text) fatal_kind_mismatch(file, c.field);
            break;
        case Condition::Op::DateWithin:
            if (f.kind != Kind::DateTime) fatal_kind_mismatch(file, c.field);
            break;
        case Condition::Op::ShownContains:
        case Condition::Op::AnyOf:
            break;
    }
    return f;
}

// Doubles as integers in the same order (both zeros are 0), and back.
int64_t order_key(double d) {
    const auto bits = std::bit_cast<int64_t>(d);
    return bits < 0 ? INT64_MIN - bits : bits;
}
double from_order_key(int64_t k) { return std::bit_cast<double>(k < 0 ? INT64_MIN - k : k); }

// The double furthest from the finite x toward `toward` (an infinity) that still
// equals x within the tolerance. The doubles that do are one run, so a binary search
// over their order finds its end (stepping would pass every tiny number near 0).
double last_near(double x, double toward) {
    int64_t near = order_key(x), far = order_key(toward);  // near is, far is not
    for (int64_t mid = std::midpoint(near, far); mid != near; mid = std::midpoint(near, far))
        (numbers_equal(from_order_key(mid), x) ? near : far) = mid;
    return from_order_key(near);
}

// |value - x| <= 1e-7 in double arithmetic, as the record-by-record test. The
// rounded difference grows with the value, so the values it accepts are one range of
// doubles: its ends, found here, make a plain BETWEEN that an index narrows.
std::string number_condition(const std::string& col, double x, Builder& b) {
    const std::string v = col + "::float8";
    std::string sql;
    if (std::isfinite(x)) {
        const double low = last_near(x, -HUGE_VAL), high = last_near(x, HUGE_VAL);
        sql = "(" + v + " BETWEEN " + b.add(real_text(low), "float8") + " AND " + b.add(real_text(high), "float8") + ")";
    } else {
        sql = "false";  // nothing is within the tolerance of an infinity or NaN
    }
    if (numbers_equal(0.0, x)) sql = "(" + sql + " OR " + col + " IS NULL)";
    return sql;
}

// find_text(value, keyword) != -1 on the stored text; NULL reads as the empty text.
std::string contains_condition(const std::string& col, const std::string& keyword, Builder& b) {
    if (keyword.empty()) return "(" + col + " <> '')";
    if ((static_cast<unsigned char>(keyword[0]) & 0xC0) == 0x80) return "false";
    if (valid_utf8(keyword)) return "(strpos(" + col + ", " + b.add(keyword, "text") + ") > 0)";
    // A keyword cut inside a character still matches the bytes it has.
    return "(position(" + b.add(hex_bytea(keyword), "bytea") + " in convert_to(" + col + ", 'UTF8')) > 0)";
}

std::string text_equals_condition(const std::string& col, const std::string& text, Builder& b) {
    if (text.empty()) return "(" + col + " = '' OR " + col + " IS NULL)";
    if (!valid_utf8(text)) return "false";  // never stored
    return "(" + col + " = " + b.add(text, "text") + ")";
}

// Whether a number's display text ("%.13g", "inf", "nan") could hold the keyword.
bool could_show_in_number(const std::string& keyword) {
    return keyword.find_first_not_of("0123456789.-+einfa") == std::string::npos;
}

// find_text(display text, keyword) != -1. Exact on the server for texts, whole numbers
// and booleans; for other numbers and date-times it may select more, and the rows
// are then decided on this side (`on_client`).
std::string shown_contains_condition(const StoredField& f, const std::string& col, const std::string& keyword,
                                     Builder& b, bool& on_client) {
    switch (f.kind) {
        case Kind::Text: return contains_condition(col, keyword, b);
        case Kind::Boolean:
            return contains_condition("(CASE WHEN coalesce(" + col + ", false) THEN '真' ELSE '假' END)", keyword, b);
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Int64: return contains_condition("(coalesce(" + col + ", 0)::text)", keyword, b);
        case Kind::Float32:
        case Kind::Number: {
            if (!keyword.empty() && !could_show_in_number(keyword)) return "false";
            on_client = true;
            // A whole number below 1e12 shows as its integer text; NULL shows as "0".
            // CASE keeps the cast away from the values it cannot take.
            const std::string v = "coalesce(" + col + "::float8, 0)";
            return "(CASE WHEN " + v + " <> trunc(" + v + ") OR abs(" + v + ") >= 1e12 THEN true ELSE " +
                   contains_condition("(trunc(" + v + ")::int8::text)", keyword, b) + " END)";
        }
        case Kind::DateTime: on_client = true; return "true";
    }
    on_client = true;
    return "true";
}

bool one_row_changed(const Result& r) { return r && std::strcmp(PQcmdTuples(r.get()), "1") == 0; }

}  // namespace

Param param_of(const Value& v) {
    switch (v.kind()) {
        case Kind::Boolean: return std::string(v.as_bool() ? "t" : "f");
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Int64: return std::to_string(v.as_whole());
        case Kind::Float32: return float_text(static_cast<float>(v.as_real()));
        case Kind::Number: return real_text(v.as_real());
        case Kind::Text: return v.as_text();
        case Kind::DateTime: return stored_datetime_text(v.as_datetime());
    }
    return std::nullopt;
}

Value value_of(const char* text, bool is_null, Kind kind) {
    if (is_null) return Value::empty_of(kind);
    switch (kind) {
        case Kind::Boolean: return Value::boolean(text[0] == 't');
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Int64: {
            int64_t i = 0;
            std::from_chars(text, text + std::strlen(text), i);
            return Value::whole(kind, i);
        }
        case Kind::Float32: return Value::float32(parse_real<float>(text));
        case Kind::Number: return Value::number(parse_real<double>(text));
        case Kind::Text: return Value::text(text);
        case Kind::DateTime: {
            DateTime t;
            if (parse_stored_datetime(text, t)) return Value::datetime(clamp_datetime(t));
            return Value::text(text);  // not a date-time this program wrote
        }
    }
    return Value::text(text);
}

// The rows of one page replace those of the last in place: a walk through a big table
// then reuses the same rows and texts page after page instead of allocating them anew.
void rows_of(PGresult* r, const std::vector<StoredField>& fields, const std::vector<int>& column_of, Page& out) {
    const size_t n = static_cast<size_t>(PQntuples(r));
    out.rows.resize(n);
    out.values.resize(n * fields.size());
    for (size_t row = 0; row < n; ++row) {
        Row& rec = out.rows[row];
        const int at = static_cast<int>(row);
        rec.id = 0;
        std::from_chars(PQgetvalue(r, at, 0), PQgetvalue(r, at, 0) + PQgetlength(r, at, 0), rec.id);
        rec.at = row * fields.size();
        for (size_t i = 0; i < fields.size(); ++i) {
            const int col = column_of[i];
            if (col < 0) continue;
            const char* text = PQgetvalue(r, at, col);
            Value& value = out.values[rec.at + i];
            const bool null = PQgetisnull(r, at, col);
            const std::string_view stored(text, null ? 0 : static_cast<size_t>(PQgetlength(r, at, col)));
            DateTime t;
            // The kinds of the record layouts are set in place, as value_of sets them.
            switch (fields[i].kind) {
                case Kind::Text: value.assign_text(stored); break;
                case Kind::Number: value.assign_number(null ? 0 : parse_real<double>(stored)); break;
                case Kind::DateTime:
                    if (null) value.assign_datetime(datetime_empty());
                    else if (parse_stored_datetime(stored, t)) value.assign_datetime(clamp_datetime(t));
                    else value.assign_text(stored);  // not a date-time this program wrote
                    break;
                default: value = value_of(text, null, fields[i].kind); break;
            }
        }
    }
}

namespace {

std::string condition_sql(const Condition& c, const std::vector<StoredField>& fields, Builder& b,
                          const std::string& file, bool& on_client) {
    if (c.op == Condition::Op::AnyOf) {
        if (c.any.empty()) return "false";  // at least one of none
        std::string sql;
        for (const Condition& alternative : c.any)
            sql += (sql.empty() ? "(" : " OR ") + condition_sql(alternative, fields, b, file, on_client);
        return sql + ")";
    }
    const StoredField& f = checked_field(fields, c, file);
    const std::string col = quote_identifier(f.name);
    switch (c.op) {
        case Condition::Op::NumberEquals: return number_condition(col, c.number, b);
        case Condition::Op::TextContains: return contains_condition(col, c.text, b);
        case Condition::Op::TextEquals: return text_equals_condition(col, c.text, b);
        case Condition::Op::DateWithin:
            return date_range_sql(col, c.first_day, c.last_day,
                                  [&](const std::string& t) { return b.add(t, "timestamp"); });
        case Condition::Op::ShownContains: return shown_contains_condition(f, col, c.text, b, on_client);
        case Condition::Op::AnyOf: break;
    }
    return "false";
}

bool meets(const Condition& c, const std::vector<StoredField>& fields, std::span<const Value> values) {
    if (c.op == Condition::Op::AnyOf)
        return std::any_of(c.any.begin(), c.any.end(), [&](const Condition& a) { return meets(a, fields, values); });
    const Value& v = values[static_cast<size_t>(field_index(fields, c.field))];
    switch (c.op) {
        case Condition::Op::NumberEquals: return v.is_numeric() && numbers_equal(v.to_number(), c.number);
        case Condition::Op::TextContains: return v.kind() == Kind::Text && find_text(v.as_text(), c.text) != -1;
        case Condition::Op::TextEquals: return v.kind() == Kind::Text && v.as_text() == c.text;
        case Condition::Op::DateWithin: {
            if (v.kind() != Kind::DateTime) return false;
            const DateTime day = date_part(v.as_datetime());
            return clamp_datetime(c.first_day) <= day && day <= date_part(c.last_day);
        }
        case Condition::Op::ShownContains: return find_text(display_text(v), c.text) != -1;
        case Condition::Op::AnyOf: break;
    }
    return false;
}

}  // namespace

std::string filter_condition(const Filter& filter, const std::vector<StoredField>& fields, int first_param,
                             std::vector<Param>& params, const std::string& file, bool* on_client) {
    Builder b(params, first_param);
    bool client = false;
    std::string where;
    for (const Condition& c : filter) where += " AND " + condition_sql(c, fields, b, file, client);
    if (on_client != nullptr) *on_client = client;
    return where;
}

bool row_meets(const Filter& filter, const std::vector<StoredField>& fields, std::span<const Value> values) {
    return std::all_of(filter.begin(), filter.end(), [&](const Condition& c) { return meets(c, fields, values); });
}

std::optional<size_t> Page::find(int64_t id) const {
    if (!valid || id < from) return std::nullopt;
    if (next < rows.size() && rows[next].id >= id && (next == 0 || rows[next - 1].id < id)) return next;
    const auto it = std::lower_bound(rows.begin(), rows.end(), id, [](const Row& r, int64_t x) { return r.id < x; });
    if (it != rows.end()) return static_cast<size_t>(it - rows.begin());
    if (to_end) return rows.size();
    return std::nullopt;
}

RecordTable::~RecordTable() { close_cursor(); }

void RecordTable::close_cursor() {
    const bool open = (all_cursor_.open || match_cursor_.open) && conn_->generation() == cursor_generation_;
    all_cursor_.open = false;
    match_cursor_.open = false;
    all_cursor_.ahead = match_cursor_.ahead = 0;
    // Ending the read transaction closes the cursors with it. Nothing waits for it:
    // the next statement on the connection comes after it.
    if (open && !conn_->broken() && conn_->in_transaction()) conn_->send_ahead("COMMIT");
}

bool RecordTable::fetch_streamed(Page& page, Cursor& cursor, int64_t from, const std::string& where,
                                 const std::vector<Param>& params, size_t first_limit) {
    // A page asked for ahead that another statement has dropped moved the cursor on.
    const bool continues = cursor.open && conn_->generation() == cursor_generation_ && page.valid &&
                           !page.to_end && page.last_id >= page.from && from == page.last_id + 1 &&
                           (cursor.ahead == 0 || conn_->holds_ahead(cursor.ahead));
    if (!conn_->ready()) return false;
    size_t limit = kStreamPage;
    Result r;
    if (!continues) {
        cursor.ahead = 0;
        if (cursor.open) {
            cursor.open = false;
            if (!conn_->run(std::string("CLOSE ") + cursor.name)) return false;
        }
        // The cursor streams the rows as they are fetched, in a read transaction that
        // lasts until the last page, the next change, or the file stops being current.
        // Opening it and the first page take one round trip.
        std::vector<std::pair<std::string, std::vector<Param>>> statements;
        // (Outside a transaction also when the last one's COMMIT is still on its way:
        // the new statements follow it.)
        if (conn_->free_of_transaction()) {
            close_cursor();
            statements.push_back({"BEGIN READ ONLY", {}});
        }
        std::vector<Param> all = params;
        std::string declare = std::string("DECLARE ") + cursor.name + " NO SCROLL CURSOR FOR " + select_ +
                              where_clause(where, from, all) + " ORDER BY id";
        statements.push_back({std::move(declare), std::move(all)});
        limit = first_limit;
        statements.push_back({"FETCH FORWARD " + std::to_string(limit) + " FROM " + cursor.name, {}});
        std::vector<Result> results = conn_->exec_together(statements);
        if (results.empty()) {
            if (!conn_->broken() && conn_->in_transaction()) conn_->run("ROLLBACK");
            all_cursor_.open = match_cursor_.open = false;
            return false;
        }
        cursor.open = true;
        cursor_generation_ = conn_->generation();
        r = std::move(results.back());
    } else {
        const uint64_t ahead = std::exchange(cursor.ahead, 0);
        r = ahead != 0 ? conn_->take_ahead(ahead)
                       : conn_->exec("FETCH FORWARD " + std::to_string(limit) + " FROM " + cursor.name);
        if (!r) {
            if (!conn_->broken() && conn_->in_transaction()) conn_->run("ROLLBACK");
            all_cursor_.open = match_cursor_.open = false;
            return false;
        }
    }
    take_page(page, r.get(), from, limit);
    if (page.to_end) {
        Cursor& other = &cursor == &all_cursor_ ? match_cursor_ : all_cursor_;
        if (other.open) {
            cursor.open = false;
            conn_->run(std::string("CLOSE ") + cursor.name);
        } else {
            close_cursor();
        }
    } else {
        // The server makes the next page while this side reads this one.
        cursor.ahead = conn_->send_ahead("FETCH FORWARD " + std::to_string(kStreamPage) + " FROM " + cursor.name);
    }
    return true;
}

RecordTable::RecordTable(Borrowed conn, std::string table, std::string path, std::vector<StoredField> fields)
    : conn_(std::move(conn)), table_(std::move(table)), path_(std::move(path)), fields_(std::move(fields)) {
    ident_ = table_identifier(table_);
    fetch_only({});
    finder_.reset(fields_);
}

int RecordTable::field_index(std::string_view name) { return finder_.find(name); }

// Fewer columns are less for the server to read and send and for this side to take.
// A filter decided on this side needs every field its rows are tested on: it keeps
// them all.
void RecordTable::fetch_only(const std::vector<int>& fields) {
    ScanColumns columns = scan_columns(fields_, fields, filter_ready_ && filter_on_client_);
    if (columns.column_of == column_of_ && !select_.empty()) return;
    column_of_ = std::move(columns.column_of);
    select_ = "SELECT id" + columns.list + " FROM " + ident_;
    // The pages hold the old columns. The cursor keeps its record, found again when read.
    const bool at_end = resolved_ && at_end_;
    forget_pages();
    resolved_ = at_end;
}

bool RecordTable::fetches_all() const {
    return std::none_of(column_of_.begin(), column_of_.end(), [](int c) { return c < 0; });
}

void RecordTable::forget_pages() {
    close_cursor();
    all_.valid = false;
    matching_.valid = false;
    row_ = nullptr;
    resolved_ = false;
}

void RecordTable::go_first() {
    // A walk from the start sees what other desks have written since the last one.
    forget_pages();
    count_.reset();
    lower_ = INT64_MIN;
    at_end_ = false;
}

bool RecordTable::fetch(Page& page, int64_t from, const std::string& where, const std::vector<Param>& params,
                        size_t first_limit, size_t max_limit) {
    const bool continues = page.valid && !page.to_end && !page.rows.empty() && from == page.rows.back().id + 1;
    const size_t limit = continues ? std::min(page.next_limit * 2, max_limit) : first_limit;
    if (!conn_->ready()) return false;
    // The filter's parameters, the first id, the limit last.
    std::vector<Param> all = params;
    std::string sql = select_ + where_clause(where, from, all);
    all.push_back(std::to_string(limit));
    sql += " ORDER BY id LIMIT $" + std::to_string(all.size()) + "::int8";
    Result r;
    if (where.empty()) {
        r = conn_->exec_cached(sql, all);
    } else {
        // A filter's statement is planned for its values each time (an index for a
        // narrow condition), and follows a COMMIT still on its way (exec_together).
        std::vector<Result> results = conn_->exec_together({{sql, std::move(all)}});
        if (!results.empty()) r = std::move(results.front());
    }
    if (!r) return false;
    take_page(page, r.get(), from, limit);
    page.next_limit = limit;
    return true;
}

// The fetched rows replace the page's: the cursor, if it stood on the page, finds its
// record again when it is next read.
void RecordTable::take_page(Page& page, PGresult* r, int64_t from, size_t limit) {
    if (row_ != nullptr && !page.rows.empty() && row_ >= page.rows.data() &&
        row_ < page.rows.data() + page.rows.size()) {
        row_ = nullptr;
        resolved_ = false;
    }
    rows_of(r, fields_, column_of_, page);
    page.next = 0;
    page.valid = true;
    page.from = from;
    page.last_id = page.rows.empty() ? std::max(from, INT64_MIN + 1) - 1 : page.rows.back().id;
    page.to_end = page.rows.size() < limit;
}

void RecordTable::place(Page& page, size_t index) {
    row_ = &page.rows[index];
    page.next = index + 1;
    row_values_ = page.values.data() + row_->at;
    lower_ = row_->id;
    resolved_ = true;
    at_end_ = false;
}

bool RecordTable::resolve() {
    if (resolved_) return true;
    if (const auto m = matching_.find(lower_); m && *m < matching_.rows.size() && matching_.rows[*m].id == lower_) {
        place(matching_, *m);
        return true;
    }
    std::optional<size_t> i = all_.find(lower_);
    if (!i) {
        // The first page by itself; reading on past it streams the rest.
        const bool walking = all_.valid && !all_.to_end && !all_.rows.empty() && lower_ == all_.rows.back().id + 1;
        if (walking ? !fetch_streamed(all_, all_cursor_, lower_, "", {}, kStreamPage)
                    : !fetch(all_, lower_, "", {}, kFirstPage, kLargestPage))
            return read_failed();
        i = all_.find(lower_);
        if (!i) return false;
    }
    if (*i == all_.rows.size()) {
        resolved_ = true;
        at_end_ = true;
        row_ = nullptr;
        return true;
    }
    place(all_, *i);
    return true;
}

bool RecordTable::on_record() { return resolve() && !at_end_; }

bool RecordTable::read_failed() {
    if (read_problem_.empty()) read_problem_ = conn_->problem();
    return false;
}

Value RecordTable::value(int i) {
    if (column_of_[static_cast<size_t>(i)] < 0) fetch_only({});
    if (!on_record()) return Value::empty_of(fields_[static_cast<size_t>(i)].kind);
    return row_values_[i];
}

const Value* RecordTable::current_value(int i) {
    if (column_of_[static_cast<size_t>(i)] < 0) fetch_only({});
    return on_record() ? &row_values_[i] : nullptr;
}

bool RecordTable::skip() {
    if (!on_record()) return false;
    if (lower_ == INT64_MAX) {
        at_end_ = true;
        row_ = nullptr;
        return true;
    }
    lower_ = row_->id + 1;
    resolved_ = false;
    row_ = nullptr;
    return true;
}

void RecordTable::return_to(int64_t id) {
    lower_ = id;
    resolved_ = false;
    at_end_ = false;
    row_ = nullptr;
}

int64_t RecordTable::record_count() {
    if (!count_) {
        Result r = conn_->ready() ? conn_->exec_cached("SELECT count(*) FROM " + ident_, {}) : nullptr;
        if (!r) return read_failed(), 0;
        count_ = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    }
    return *count_;
}

void RecordTable::prepare_filter(const Filter& filter) {
    filter_params_.clear();
    filter_where_ = filter_condition(filter, fields_, 1, filter_params_, path_, &filter_on_client_);
    if (row_ != nullptr && !matching_.rows.empty() && row_ >= matching_.rows.data() &&
        row_ < matching_.rows.data() + matching_.rows.size()) {
        row_ = nullptr;
        resolved_ = false;
    }
    close_cursor();
    matching_.valid = false;
    matching_.rows.clear();
    filter_ = filter;
    filter_ready_ = true;
    if (filter_on_client_ && !fetches_all()) fetch_only({});
}

bool RecordTable::find_next(const Filter& filter) {
    if (!filter_ready_ || filter != filter_) prepare_filter(filter);
    if (resolved_ && at_end_) return false;
    const int64_t from = lower_;
    std::optional<size_t> i = matching_.find(from);
    while (!i) {
        // Rows the server selected but the filter does not take are dropped here; a
        // page left with no match after `from` goes on after its last row.
        const bool on_page = matching_.valid && from >= matching_.from && from <= matching_.last_id;
        const int64_t start = on_page ? matching_.last_id + 1 : from;
        const bool fetched = few_matches(filter_)
                                 ? fetch(matching_, start, filter_where_, filter_params_, kFirstMatchPage, kLargestPage)
                                 : fetch_streamed(matching_, match_cursor_, start, filter_where_, filter_params_,
                                                  kFirstMatchPage);
        if (!fetched) return read_failed();
        if (filter_on_client_)
            std::erase_if(matching_.rows, [&](const Row& r) {
                return !row_meets(filter_, fields_, std::span(matching_.values).subspan(r.at, fields_.size()));
            });
        // No match lies between `from` and the page's first row.
        matching_.from = std::min(matching_.from, from);
        i = matching_.find(from);
    }
    if (*i == matching_.rows.size()) return false;
    place(matching_, *i);
    return true;
}

// A condition the server cannot test leaves the grouping to the caller's reading, and
// so does a server that does not answer: the reading reports it as every read does.
bool RecordTable::count_by_month(const Filter& filter, int field, std::array<int64_t, 12>& counts) {
    if (fields_[static_cast<size_t>(field)].kind != Kind::DateTime) return false;
    std::vector<Param> params;
    bool on_client = false;
    const std::string where = filter_condition(filter, fields_, 1, params, path_, &on_client);
    if (on_client || !conn_->ready()) return false;
    const std::string column = quote_identifier(fields_[static_cast<size_t>(field)].name);
    std::vector<Result> results = conn_->exec_together(
        {{"SELECT extract(month FROM " + column + ")::int, count(*) FROM " + ident_ + where_clause(where, INT64_MIN, params) +
              " GROUP BY 1",
          std::move(params)}});
    if (results.empty() || !results.front()) return false;
    PGresult* r = results.front().get();
    for (int i = 0; i < PQntuples(r); ++i) {
        const long month = std::strtol(PQgetvalue(r, i, 0), nullptr, 10);
        if (month >= 1 && month <= 12) counts[static_cast<size_t>(month - 1)] += std::strtoll(PQgetvalue(r, i, 1), nullptr, 10);
    }
    return true;
}

bool RecordTable::append(const std::vector<Value>& row) {
    close_cursor();  // a change is never made inside the read transaction
    std::string sql = "INSERT INTO " + ident_ + "(id, deleted";
    for (const StoredField& f : fields_) sql += ", " + quote_identifier(f.name);
    sql += ") SELECT " + next_id_sql(table_) + ", false";
    std::vector<Param> params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        sql += ", $" + std::to_string(i + 1) + "::" + std::string(column_type(fields_[i].kind));
        params.push_back(param_of(row[i]));
    }
    sql += " RETURNING id";
    for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
        if (!conn_->ready()) return false;
        Result r = conn_->exec_cached(sql, params);
        if (r && PQntuples(r.get()) == 1) {
            const int64_t id = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
            if (count_) ++*count_;
            forget_pages();
            return_to(id);
            return true;
        }
        // Another desk took the same id between the two steps of the statement.
        if (conn_->sqlstate() != "23505") return false;
    }
    return false;
}

bool RecordTable::update(const std::vector<std::pair<int, Value>>& values) {
    close_cursor();  // a change is never made inside the read transaction
    if (!on_record()) return false;
    if (values.empty()) return true;
    const int64_t id = row_->id;
    std::string sql = "UPDATE " + ident_ + " SET ";
    std::vector<Param> params;
    for (size_t i = 0; i < values.size(); ++i) {
        const StoredField& f = fields_[static_cast<size_t>(values[i].first)];
        sql += (i ? ", " : "") + quote_identifier(f.name) + " = $" + std::to_string(i + 1) +
               "::" + std::string(column_type(f.kind));
        params.push_back(param_of(values[i].second));
    }
    sql += " WHERE id = $" + std::to_string(values.size() + 1) + "::int8";
    params.push_back(std::to_string(id));
    if (!conn_->ready() || !one_row_changed(conn_->exec_cached(sql, params))) return false;
    forget_pages();
    return_to(id);
    return true;
}

bool RecordTable::mark_deleted() {
    close_cursor();  // a change is never made inside the read transaction
    if (!on_record()) return false;
    const int64_t id = row_->id;
    if (!conn_->ready() ||
        !one_row_changed(conn_->exec_cached("UPDATE " + ident_ + " SET deleted = true WHERE id = $1::int8",
                                            {std::to_string(id)})))
        return false;
    forget_pages();
    return_to(id);
    return true;
}

bool RecordTable::purge() {
    close_cursor();  // a change is never made inside the read transaction
    if (!conn_->ready()) return false;
    Result r = conn_->exec("DELETE FROM " + ident_ + " WHERE deleted");
    if (!r) return false;
    if (count_) *count_ -= std::strtoll(PQcmdTuples(r.get()), nullptr, 10);
    const std::optional<int64_t> count = count_;
    go_first();
    count_ = count;
    return true;
}

bool RecordTable::clear() {
    close_cursor();  // a change is never made inside the read transaction
    if (!conn_->ready() || !conn_->run("DELETE FROM " + ident_) || !conn_->run(restart_ids_sql(table_))) return false;
    go_first();
    count_ = 0;
    return true;
}

}  // namespace pg
}  // namespace qinghe
