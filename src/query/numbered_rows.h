#pragma once
// List rows built while a search reads its file: each listed record's cells led by
// its running row number, packed for a big list.
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "query/busy_cursor.h"
#include "query/query_records.h"
#include "ui/report_rows.h"

namespace qinghe {

class NumberedRows {
public:
    explicit NumberedRows(BusyCursor& busy) : busy_(busy) {}

    void add(RecordCells cells) {
        char number[24];
        const char* end = std::to_chars(number, number + sizeof number, ++count_).ptr;
        std::array<std::string_view, 16> row;
        row[0] = std::string_view(number, static_cast<size_t>(end - number));
        const size_t n = std::min(cells.size(), row.size() - 1);
        std::copy_n(cells.begin(), n, row.begin() + 1);
        rows_.add_row(std::span<const std::string_view>(row.data(), n + 1));
        busy_.tick();
    }
    int64_t count() const { return count_; }
    ReportRows take() { return std::move(rows_); }

private:
    BusyCursor& busy_;
    ReportRows rows_;
    int64_t count_ = 0;
};

}  // namespace qinghe
