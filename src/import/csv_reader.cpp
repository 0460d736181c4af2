/*
 * Reads a CSV file into SheetRows. read_csv_file loads the whole file as bytes, and to_utf8 keeps
 * them as they are when they are valid UTF-8, otherwise converting them from GB18030 through
 * iconv. parse_csv then splits the text into rows of cells. Failures come back as false, with a
 * message for the user in `error` from the functions that take one.
 */
#include "import/csv_reader.h"

#include <iconv.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace qinghe {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
    size_t i = 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const auto continuation = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
    while (i < s.size()) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!continuation(i + 1)) return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!continuation(i + 1) || !continuation(i + 2)) return false;
            const unsigned char c1 = byte(i + 1);
            // Rejects E0 lead bytes that would start an overlong form, and ED lead bytes that
            // would encode a surrogate.
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return false;
            const unsigned char c1 = byte(i + 1);
            // Likewise, F0 forbids overlong four-byte forms and F4 caps the value at U+10FFFF.
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// Converts through a 4096-byte buffer. E2BIG only means the buffer filled, so its contents are
// appended and the call repeats; any other error stops and returns false.
bool gb18030_to_utf8(std::string_view in, std::string& out) {
    iconv_t cd = ::iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    std::string chunk(4096, '\0');
    char* from = const_cast<char*>(in.data());
    size_t left = in.size();
    bool ok = true;
    while (left > 0) {
        char* to = chunk.data();
        size_t room = chunk.size();
        const size_t done = ::iconv(cd, &from, &left, &to, &room);
        out.append(chunk.data(), chunk.size() - room);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or a sequence cut off at the end
            break;
        }
    }
    ::iconv_close(cd);
    return ok;
}

}  // namespace

TextEncoding detect_text_encoding(std::string_view bytes) {
    // Pure ASCII and an empty file are valid UTF-8, so both count as UTF-8.
    return valid_utf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

bool to_utf8(std::string_view bytes, std::string& out) {
    if (detect_text_encoding(bytes) == TextEncoding::Utf8) {
        // The byte order mark is dropped so it does not end up in the first header cell.
        if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
        out.assign(bytes);
        return true;
    }
    return gb18030_to_utf8(bytes, out);
}

// Walks the text once. Inside quotes every character, line breaks included, joins the cell, and a
// doubled quote gives one quote. Outside quotes, commas end cells and \n, \r\n or a lone \r end
// rows; text after a closing quote joins the same cell, so "ab"c reads abc.
bool parse_csv(std::string_view text, SheetRows& out, std::string& error) {
    out.rows.clear();
    SheetRow row;
    std::string cell;
    bool quoted = false;       // inside quotes
    bool row_started = false;  // something of the row was read
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') cell += c;
            else if (i + 1 < text.size() && text[i + 1] == '"') cell += '"', ++i;
            else quoted = false;
            continue;
        }
        switch (c) {
            case '"': quoted = true; row_started = true; break;
            case ',':
                row.push_back(std::move(cell));
                cell.clear();
                row_started = true;
                break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') break;  // the \n ends the row
                [[fallthrough]];
            case '\n':
                // An empty line gives a row with no cells, while a line holding only "," gives two
                // empty cells.
                if (row_started || !cell.empty()) row.push_back(std::move(cell));
                out.rows.push_back(std::move(row));
                row.clear();
                cell.clear();
                row_started = false;
                break;
            default:
                cell += c;
                row_started = true;
        }
    }
    if (quoted) {
        // Rows are counted as records, so for a\n"b\nc the open quote is reported in 第 2 行.
        error = "文件中有未闭合的引号（第 " + std::to_string(out.rows.size() + 1) + " 行）";
        return false;
    }
    if (row_started || !cell.empty()) {
        row.push_back(std::move(cell));
        out.rows.push_back(std::move(row));
    }
    return true;
}

bool read_csv_file(const std::string& path, SheetRows& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "无法打开文件 " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "无法读取文件 " + path;
        return false;
    }
    std::string text;
    if (!to_utf8(bytes, text)) {
        error = "无法识别文件的编码（应为 UTF-8 或 GB18030）：" + path;
        return false;
    }
    return parse_csv(text, out, error);
}

}  // namespace qinghe
