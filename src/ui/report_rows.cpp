/*
 * Packs rows of UTF-8 cells into large byte blocks and reads cells back by decoding a row's bytes.
 * add_row measures a row's encoded size, opens a new block when the last one lacks room, and
 * records the row's block index and offset in starts_. It then writes the cell count byte and each
 * cell's varint length and bytes. cell_count and cell find a row through starts_ and walk its
 * encoding. Each block owns its own heap array, so growing blocks_ moves only the owning pointers
 * and recorded offsets stay valid.
 */
#include "ui/report_rows.h"

#include <algorithm>
#include <cstring>

namespace qinghe {
namespace {

// Big enough that the blocks cost nothing per row, small enough that a short list
// does not hold much.
constexpr size_t kBlockSize = size_t{1} << 18;

// Counts the bytes put_varint will write, one per 7 bits; 300 needs two, since 300 >= 0x80 and 300
// >> 7 is 2.
size_t varint_size(size_t n) {
    size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

// Writes the low 7 bits first and sets the top bit on every byte but the last; 300 becomes 0xAC,
// then 0x02.
char* put_varint(char* out, size_t n) {
    while (n >= 0x80) {
        *out++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *out++ = static_cast<char>(n);
    return out;
}

// Reverses put_varint: it ORs each byte's 7 bits in at rising shifts until a byte without the top
// bit ends the number.
const char* get_varint(const char* in, size_t& n) {
    n = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*in++);
        n |= static_cast<size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return in;
        shift += 7;
    }
}

}  // namespace

// A row is its cell count (one byte), then each cell as its length (varint) and bytes.
void ReportRows::add_row(std::span<const std::string_view> cells) {
    // The count must fit in the single leading byte, so cells past the 255th are dropped.
    const size_t count = std::min<size_t>(cells.size(), 255);
    size_t need = 1;
    for (size_t i = 0; i < count; ++i) need += varint_size(cells[i].size()) + cells[i].size();
    // A row never spans two blocks; a row larger than kBlockSize gets a block of exactly its own
    // size.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < need) {
        Block block;
        block.capacity = std::max(kBlockSize, need);
        block.bytes.reset(new char[block.capacity]);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* out = block.bytes.get() + block.used;
    // The block index goes in the high 32 bits and the offset in the low 32, which row_bytes
    // splits apart again.
    starts_.push_back((static_cast<uint64_t>(blocks_.size() - 1) << 32) | block.used);
    *out++ = static_cast<char>(count);
    for (size_t i = 0; i < count; ++i) {
        out = put_varint(out, cells[i].size());
        // An empty cell's data() need not point anywhere, so nothing is copied for it.
        if (!cells[i].empty()) std::memcpy(out, cells[i].data(), cells[i].size());
        out += cells[i].size();
    }
    // need was summed from the same sizes just written, so used ends exactly after this row.
    block.used += need;
}

const char* ReportRows::row_bytes(int64_t row) const {
    const uint64_t start = starts_[static_cast<size_t>(row)];
    return blocks_[static_cast<size_t>(start >> 32)].bytes.get() + (start & 0xffffffffu);
}

int ReportRows::cell_count(int64_t row) const {
    // A row out of range reads as having no cells.
    if (row < 0 || row >= size()) return 0;
    return static_cast<unsigned char>(*row_bytes(row));
}

std::string_view ReportRows::cell(int64_t row, int column) const {
    if (row < 0 || row >= size() || column < 0) return {};
    const char* p = row_bytes(row);
    const int count = static_cast<unsigned char>(*p++);
    // A column past the row's cells reads as an empty cell.
    if (column >= count) return {};
    size_t length = 0;
    // Skips each earlier cell's length and bytes; for the row ("ab", "c"), column 1 reads length
    // 2, skips 2 bytes, reads length 1 and returns "c".
    for (int i = 0;; ++i) {
        p = get_varint(p, length);
        if (i == column) return {p, length};
        p += length;
    }
}

// Frees every block, so views returned by cell no longer point anywhere.
void ReportRows::clear() {
    blocks_.clear();
    starts_.clear();
}

}  // namespace qinghe
