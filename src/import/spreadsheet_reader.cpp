/*
 * Reads a workbook through liborcus, which calls into the Factory: it hands out one SharedStrings,
 * one References and a Sheet per sheet, and only the first Sheet writes into `out`. Number,
 * boolean, date and formula cells are turned into text at once, while shared-string cells only
 * record their id, because those ids are resolved in finalize, once the string table is complete.
 * For .xlsx a second pass over the zip then fills the inline-string cells. Any exception empties
 * `out` and becomes the error text.
 */
#include "import/spreadsheet_reader.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include "import/xlsx_inline_strings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

namespace qinghe {
namespace {

namespace ss = orcus::spreadsheet;

// The workbook's shared strings: only their texts, not their fonts.
class SharedStrings final : public ss::iface::import_shared_strings {
public:
    // An id past the table gives the empty text instead of failing.
    const std::string& at(size_t id) const {
        static const std::string none;
        return id < strings_.size() ? strings_[id] : none;
    }
    // Each id is the text's index, handed out 0, 1, 2… in the order the texts arrive.
    size_t append(std::string_view s) override {
        strings_.emplace_back(s);
        return strings_.size() - 1;
    }
    // add goes to append, so a text added twice gets two ids, each still naming the same text.
    size_t add(std::string_view s) override { return append(s); }
    // Formatting is dropped: only the texts reach the rows.
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    // Rich-text runs are joined in order; commit_segments stores the joined text as one string and
    // empties the buffer for the next one.
    void append_segment(std::string_view s) override { segments_ += s; }
    size_t commit_segments() override {
        const size_t id = append(segments_);
        segments_.clear();
        return id;
    }

private:
    std::vector<std::string> strings_;
    std::string segments_;
};

class Sheet;

// A formula cell: its cached result stands for the cell.
class Formula final : public ss::iface::import_formula {
public:
    explicit Formula(Sheet& sheet) : sheet_(sheet) {}
    // The result is cleared on each new position so a formula that reports no result leaves the
    // empty text, not the previous formula's result.
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
        result_.clear();
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override { result_ = value; }
    // Through number_cell_text, a formula giving 12 reads "12", as a typed 12 does.
    void set_result_value(double value) override { result_ = number_cell_text(value); }
    void set_result_bool(bool value) override { result_ = value ? "TRUE" : "FALSE"; }
    void set_result_empty() override { result_.clear(); }
    void commit() override;

private:
    Sheet& sheet_;
    ss::row_t row_ = 0;
    ss::col_t col_ = 0;
    std::string result_;
};

// One sheet's cells, into rows of texts; only the first sheet is kept.
class Sheet final : public ss::iface::import_sheet {
public:
    Sheet(const SharedStrings& strings, SheetRows* out) : strings_(strings), out_(out), formula_(*this) {}

    // Grows the rows and the row as needed: on an empty sheet put(4, 2, "x") makes five rows, the
    // fifth with three cells and "x" last. Negative positions and dropped sheets write nothing.
    void put(ss::row_t row, ss::col_t col, std::string_view text) {
        if (out_ == nullptr || row < 0 || col < 0) return;
        auto& rows = out_->rows;
        if (rows.size() <= static_cast<size_t>(row)) rows.resize(static_cast<size_t>(row) + 1);
        SheetRow& r = rows[static_cast<size_t>(row)];
        if (r.size() <= static_cast<size_t>(col)) r.resize(static_cast<size_t>(col) + 1);
        r[static_cast<size_t>(col)] = text;
    }

    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { put(row, col, s); }
    // Shared strings are complete only once the workbook is read: the ids wait till then.
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override {
        // A dropped sheet keeps no ids, so it has nothing to resolve later.
        if (out_ != nullptr) pending_.push_back({row, col, id});
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override { put(row, col, number_cell_text(value)); }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { put(row, col, value ? "TRUE" : "FALSE"); }
    // Seconds are cut to a whole number, not rounded: 59.9 gives 59.
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                      static_cast<int>(second));
        put(row, col, text);
    }
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    // Copies the source cell's current text into the range_size rows below it: from row 3 with a
    // range of 2, rows 4 and 5.
    void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override {
        if (out_ == nullptr || static_cast<size_t>(src_row) >= out_->rows.size()) return;
        const std::string text = out_->cell(static_cast<size_t>(src_row), static_cast<size_t>(src_col));
        for (ss::row_t r = 1; r <= range_size; ++r) put(src_row + r, src_col, text);
    }
    // A fixed size, not the extent of the cells read.
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    // Runs from finalize, after every shared string is known; put writes each text at its recorded
    // place.
    void resolve_strings() {
        for (const Pending& p : pending_) put(p.row, p.col, strings_.at(p.id));
        pending_.clear();
    }

private:
    struct Pending {
        ss::row_t row;
        ss::col_t col;
        size_t id;
    };
    const SharedStrings& strings_;
    SheetRows* out_;  // null: a sheet after the first, read and dropped
    Formula formula_;
    std::vector<Pending> pending_;
};

// Defined after Sheet because it needs Sheet::put; writes the result kept since set_position.
void Formula::commit() { sheet_.put(row_, col_, result_); }

// Cell references in the A1 form the workbook's sheets name their cells and ranges
// by ("B7", "$A$1:C3"); the sheet part is not needed for the first sheet's cells.
class References final : public ss::iface::import_reference_resolver {
public:
    // The sheet index is always 0; a part a1_position cannot find comes back as -1 and is clamped
    // to 0. "B7" gives row 6, column 1.
    ss::src_address_t resolve_address(std::string_view address) override {
        int row = 0, column = 0;
        a1_position(address, row, column);
        return {0, row < 0 ? 0 : row, column < 0 ? 0 : column};
    }
    // Without a colon, substr(0, npos) is the whole text and the range is that one cell.
    ss::src_range_t resolve_range(std::string_view range) override {
        const size_t colon = range.find(':');
        const ss::src_address_t first = resolve_address(range.substr(0, colon));
        return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
    }
};

class Factory final : public ss::iface::import_factory {
public:
    explicit Factory(SheetRows& out) : out_(out) {}
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &references_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        // Only a sheet with index 0 arriving first gets `out`; every other sheet is parsed into
        // nothing.
        sheets_.push_back(std::make_unique<Sheet>(strings_, index == 0 && sheets_.empty() ? &out_ : nullptr));
        names_.emplace_back(name);
        return sheets_.back().get();
    }
    // Linear search; the first sheet appended with that name wins.
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return sheets_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && static_cast<size_t>(index) < sheets_.size() ? sheets_[static_cast<size_t>(index)].get()
                                                                           : nullptr;
    }
    // Dropped sheets have no pending ids, so this writes only into the first sheet.
    void finalize() override {
        for (auto& s : sheets_) s->resolve_strings();
    }

private:
    SheetRows& out_;
    SharedStrings strings_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::string> names_;
    References references_;
};

}  // namespace

// A whole number under 1e15 in size prints without a fraction: 10001.0 gives "10001". Any other
// goes through to_chars, whose shortest form reads back the same value: 12.5 gives "12.5".
std::string number_cell_text(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char text[64];
    const auto done = std::to_chars(text, text + sizeof text, value);
    return std::string(text, done.ptr);
}

bool read_workbook_file(const std::string& path, WorkbookKind kind, SheetRows& out, std::string& error) {
    // Cleared first, so every failure below leaves `out` empty.
    out.rows.clear();
    std::error_code ec;
    // The error_code form does not throw; a missing path or a folder fails here with its own
    // message.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "无法打开文件 " + path;
        return false;
    }
    try {
        Factory factory(out);
        if (kind == WorkbookKind::Xlsx) {
            orcus::orcus_xlsx filter(&factory);
            filter.read_file(path);
            // Runs after orcus has filled the rows and writes only into cells that are still
            // empty.
            add_inline_strings(path, out);
        } else {
            orcus::orcus_ods filter(&factory);
            filter.read_file(path);
        }
    } catch (const std::exception& e) {
        // A half-read sheet is dropped, not returned.
        out.rows.clear();
        error = "无法读取表格文件 " + path + "：" + e.what();
        return false;
    }
    return true;
}

}  // namespace qinghe
