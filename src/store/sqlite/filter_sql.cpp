/*
 * Translates a Filter's conditions into an SQL WHERE fragment with numbered parameters, so that
 * SQLite can filter a record table instead of reading it record by record. filter_sql checks each
 * condition against the stored field list and routes every literal through Builder, which numbers
 * the parameters from first_param. bind_filter_params must then be called with the same
 * first_param to bind them in the same order. Text searches call two SQL functions that
 * register_filter_functions installs on the connection, and filter_needs_functions tells whether a
 * filter uses them.
 */
#include "store/sqlite/filter_sql.h"

#include <cmath>

#include "store/core/record_errors.h"
#include "store/sqlite/stored_values.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// qinghe_contains(text, keyword): find_text(text, keyword) != -1, with the text read
// as the record-by-record reading reads it (NULL as the empty text, a number never).
void contains_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Numbers never match, just as the record-by-record reading never searches inside them.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // SQL NULL is searched as the empty text.
    const std::string_view text = type == SQLITE_NULL ? std::string_view() : sql::value_text(argv[0]);
    sqlite3_result_int(ctx, find_text(text, sql::value_text(argv[1])) != -1 ? 1 : 0);
}

// qinghe_shown_contains(value, keyword, kind): find_text(display text, keyword) != -1,
// with the value read as a field of that kind shows it.
void shown_contains_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Kind kind = static_cast<Kind>(sqlite3_value_int(argv[2]));
    const std::string_view keyword = sql::value_text(argv[1]);
    // Plain text in a text field is searched directly, without going through display_text.
    if (kind == Kind::Text && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        sqlite3_result_int(ctx, find_text(sql::value_text(argv[0]), keyword) != -1 ? 1 : 0);
        return;
    }
    sqlite3_result_int(ctx, find_text(display_text(argv[0], kind), keyword) != -1 ? 1 : 0);
}

class Builder {
public:
    // next_ is the number the next parameter gets. It stays equal to first_param plus the count of
    // params so far, which is the order bind_filter_params binds them in.
    Builder(FilterSql& out, int first_param) : out_(out), next_(first_param) {}

    std::string real(double d) {
        FilterSql::Param p;
        p.real = d;
        return add(std::move(p));
    }
    std::string text(std::string s) {
        FilterSql::Param p;
        p.is_text = true;
        p.text = std::move(s);
        return add(std::move(p));
    }

private:
    std::string add(FilterSql::Param p) {
        out_.params.push_back(std::move(p));
        // Appended rather than "?" + to_string(...), which gcc 12 misreads as an
        // overlapping copy (-Wrestrict) once inlined.
        std::string name = "?";
        name += std::to_string(next_++);
        return name;
    }
    FilterSql& out_;
    int next_;
};

const StoredField& checked_field(const std::vector<StoredField>& fields, const Condition& c) {
    const int i = field_index(fields, c.field);
    // A condition naming a field that is not in the list stops the program.
    if (i < 0) fatal_no_such_field();
    const StoredField& f = fields[static_cast<size_t>(i)];
    // AnyOf never reaches this switch, because condition_sql handles it before calling here.
    // ShownContains accepts any kind because display_text renders every kind.
    switch (c.op) {
        case Condition::Op::ShownContains:
        case Condition::Op::AnyOf:
            break;
        case Condition::Op::NumberEquals:
            if (!is_numeric(f.kind)) fatal_not_a_number();
            break;
        case Condition::Op::TextContains:
        case Condition::Op::TextEquals:
            if (f.kind != Kind::Text) fatal_kind_mismatch();
            break;
        case Condition::Op::DateWithin:
            if (f.kind != Kind::DateTime) fatal_kind_mismatch();
            break;
    }
    return f;
}

// |value - x| <= 1e-7 in the same double arithmetic as numbers_equal; the BETWEEN,
// a little wider than the tolerance (also after rounding), lets an index narrow it.
std::string number_condition(const std::string& col, double x, Builder& b) {
    // With x = 5 and the 1e-7 tolerance, widen is about 2e-7, so BETWEEN spans roughly 4.9999998
    // to 5.0000002. The abs test then narrows the result to exactly 1e-7. The fabs(x) term grows
    // with x, for example adding 1e-6 at x = 1e9, to cover the rounding of large doubles.
    const double widen = 2 * kNumberTolerance + std::fabs(x) * 1e-15;
    std::string sql = "(" + col + " BETWEEN " + b.real(x - widen) + " AND " + b.real(x + widen) +
                      " AND abs(" + col + " - " + b.real(x) + ") <= " + b.real(kNumberTolerance) +
                      ")";
    // An absent value reads as 0.
    if (numbers_equal(0.0, x)) sql = "(" + sql + " OR " + col + " IS NULL)";
    return sql;
}

std::string text_equals_condition(const std::string& col, const std::string& text, Builder& b) {
    // Texts compare byte for byte (the columns' BINARY collation); NULL reads as "".
    if (text.empty()) return "(" + col + " = '' OR " + col + " IS NULL)";
    // A non-empty text can never equal NULL, so plain equality is enough.
    return col + " = " + b.text(text);
}

std::string condition_sql(const Condition& c, const std::vector<StoredField>& fields, Builder& b) {
    if (c.op == Condition::Op::AnyOf) {
        // At least one of none is never met.
        if (c.any.empty()) return "0";
        std::string sql;
        for (const Condition& alternative : c.any)
            sql += (sql.empty() ? "(" : " OR ") + condition_sql(alternative, fields, b);
        return sql + ")";
    }
    const StoredField& f = checked_field(fields, c);
    const std::string col = sql::quote_identifier(f.name);
    switch (c.op) {
        case Condition::Op::NumberEquals: return number_condition(col, c.number, b);
        case Condition::Op::TextContains: return "qinghe_contains(" + col + ", " + b.text(c.text) + ")";
        case Condition::Op::TextEquals: return text_equals_condition(col, c.text, b);
        case Condition::Op::DateWithin:
            // Each text that date_range_sql needs is bound through the builder, so it gets the
            // next parameter number.
            return date_range_sql(col, c.first_day, c.last_day, [&](const std::string& t) { return b.text(t); });
        case Condition::Op::ShownContains:
            return "qinghe_shown_contains(" + col + ", " + b.text(c.text) + ", " +
                   std::to_string(static_cast<int>(f.kind)) + ")";
        case Condition::Op::AnyOf: break;
    }
    return "0";
}

}  // namespace

FilterSql filter_sql(const Filter& filter, const std::vector<StoredField>& fields, int first_param) {
    FilterSql out;
    Builder b(out, first_param);
    // Each condition is prefixed with " AND ", so the fragment must follow a condition of the
    // caller's; an empty filter gives an empty text.
    for (const Condition& c : filter) out.where += " AND " + condition_sql(c, fields, b);
    return out;
}

bool filter_needs_functions(const Filter& filter) {
    for (const Condition& c : filter) {
        if (c.op == Condition::Op::TextContains || c.op == Condition::Op::ShownContains) return true;
        // Search functions inside alternatives count too, at any depth.
        if (c.op == Condition::Op::AnyOf && filter_needs_functions(c.any)) return true;
    }
    return false;
}

// The k-th collected parameter, counting from 0, is bound to number first_param + k.
bool bind_filter_params(sql::Statement& st, const FilterSql& q, int first_param) {
    int i = first_param;
    for (const FilterSql::Param& p : q.params) {
        const bool ok = p.is_text ? st.bind_text(i, p.text) : st.bind_double(i, p.real);
        if (!ok) return false;
        ++i;
    }
    return true;
}

bool register_filter_functions(sql::Database& db) {
    // DETERMINISTIC and INNOCUOUS declare both functions to depend only on their arguments. The
    // result is true only when both functions are registered.
    return sqlite3_create_function_v2(db.handle(), "qinghe_contains", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, contains_function, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db.handle(), "qinghe_shown_contains", 3,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, shown_contains_function, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

}  // namespace qinghe
