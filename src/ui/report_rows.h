#pragma once
// Rows of texts packed for big lists: every row's cells, as UTF-8, in large shared
// blocks, so that a row costs its bytes and a few more instead of a QStringList with
// one heap block per cell. Rows are appended, never changed; ReportModel shows them.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace qinghe {

class ReportRows {
public:
    ReportRows() = default;
    ReportRows(ReportRows&&) noexcept = default;
    ReportRows& operator=(ReportRows&&) noexcept = default;

    // Appends a row of UTF-8 cells (at most 255).
    void add_row(std::span<const std::string_view> cells);
    void add_row(std::initializer_list<std::string_view> cells) {
        add_row(std::span<const std::string_view>(cells.begin(), cells.size()));
    }

    int64_t size() const { return static_cast<int64_t>(starts_.size()); }
    bool empty() const { return starts_.empty(); }
    int cell_count(int64_t row) const;
    // The cell's UTF-8 text; empty beyond the row's cells. Valid until the rows change.
    std::string_view cell(int64_t row, int column) const;
    void clear();

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
        size_t capacity = 0;
    };
    const char* row_bytes(int64_t row) const;

    std::vector<Block> blocks_;
    // Block index (high 32 bits) and offset of each row. A deque grows in small
    // pieces, so a million rows never need one large copy.
    std::deque<uint64_t> starts_;
};

}  // namespace qinghe
