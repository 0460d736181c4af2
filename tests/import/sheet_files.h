/*
 * Builds the importer's test files from a Sheet, which holds rows of Cells that are each text or a
 * number. write_xlsx hands the cells to libxlsxwriter. write_ods writes content.xml, a manifest
 * and a small script next to the target, runs the script to zip them, then deletes the three
 * helpers. gb18030_of and write_bytes_to give CSV bytes in the other encoding. Failures are gtest
 * assertions inside the helpers, and an ASSERT there returns only from the helper.
 */
#pragma once
// Real files of the three kinds a school brings, made the way other programs make
// them: .xlsx with libxlsxwriter, .ods with Debian's python3 (a zip of OpenDocument
// XML, as an office suite writes it), and CSV in UTF-8 or GB18030 (iconv).
#include <gtest/gtest.h>
#include <iconv.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qinghe::testing {

// A cell: text, or a number when `number` is set.
struct Cell {
    std::string text;
    bool number = false;
    double value = 0;
    // The constructors are not explicit, so a Sheet can be written as nested braces of literals
    // such as {"王五", 3, 2.5}.
    Cell(const char* t) : text(t) {}
    Cell(std::string t) : text(std::move(t)) {}
    Cell(double v) : number(true), value(v) {}
    // The int overload gives integer literals an exact match; a bare 0 would otherwise be
    // ambiguous between const char* and double.
    Cell(int v) : number(true), value(v) {}
};
using Sheet = std::vector<std::vector<Cell>>;

// In constant-memory mode texts are written inline in the sheet, not shared.
enum class XlsxTexts { Shared, Inline };

inline void write_xlsx(const std::string& path, const Sheet& first, const Sheet& second = {},
                       XlsxTexts texts = XlsxTexts::Shared) {
    lxw_workbook_options options{};
    options.constant_memory = texts == XlsxTexts::Inline ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    ASSERT_NE(wb, nullptr);
    int n = 0;
    for (const Sheet* sheet : {&first, &second}) {
        // Only the second sheet may be skipped when empty, so the default call makes a one-sheet
        // workbook, while an empty first sheet is still added.
        if (n++ == 1 && sheet->empty()) break;
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        for (size_t r = 0; r < sheet->size(); ++r)
            for (size_t c = 0; c < (*sheet)[r].size(); ++c) {
                const Cell& cell = (*sheet)[r][c];
                // Empty texts are not written, so those cells stay blank instead of holding an
                // empty string.
                if (cell.number) worksheet_write_number(ws, r, c, cell.value, nullptr);
                else if (!cell.text.empty()) worksheet_write_string(ws, r, c, cell.text.c_str(), nullptr);
            }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

inline std::string xml_escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        // Only these three characters are escaped, which is enough here because the text only ever
        // goes inside text:p elements, never into an attribute.
        if (c == '<') out += "&lt;";
        else if (c == '&') out += "&amp;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// An OpenDocument spreadsheet, zipped by python3's zipfile (mimetype first, stored).
inline void write_ods(const std::string& path, const Sheet& first, const Sheet& second = {}) {
    std::string tables;
    int n = 0;
    for (const Sheet* sheet : {&first, &second}) {
        if (n++ == 1 && sheet->empty()) break;
        // n has already been incremented, so the tables are named Sheet1 and Sheet2.
        tables += "<table:table table:name=\"Sheet" + std::to_string(n) + "\">";
        for (const auto& row : *sheet) {
            tables += "<table:table-row>";
            for (const Cell& cell : row) {
                if (cell.number) {
                    char v[64];
                    // %.15g keeps up to 15 significant digits without trailing zeros, so 3 becomes
                    // "3" and 2.5 becomes "2.5". The same string goes into office:value and the
                    // shown text.
                    std::snprintf(v, sizeof v, "%.15g", cell.value);
                    tables += std::string("<table:table-cell office:value-type=\"float\" office:value=\"") + v +
                              "\"><text:p>" + v + "</text:p></table:table-cell>";
                } else if (cell.text.empty()) {
                    tables += "<table:table-cell/>";
                } else {
                    tables += "<table:table-cell office:value-type=\"string\"><text:p>" + xml_escaped(cell.text) +
                              "</text:p></table:table-cell>";
                }
            }
            tables += "</table:table-row>";
        }
        tables += "</table:table>";
    }
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet>" + tables + "</office:spreadsheet></office:body></office:document-content>";
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // The helper files take the target path plus a suffix, so they land in the same folder as the
    // output.
    const std::string content_path = path + ".content.xml", manifest_path = path + ".manifest.xml";
    std::ofstream(content_path, std::ios::binary) << content;
    std::ofstream(manifest_path, std::ios::binary) << manifest;
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')\n"
        "z.write(sys.argv[2], 'content.xml', zipfile.ZIP_DEFLATED)\n"
        "z.write(sys.argv[3], 'META-INF/manifest.xml', zipfile.ZIP_DEFLATED)\n"
        "z.close()\n";
    const std::string script_path = path + ".py";
    std::ofstream(script_path) << script;
    // Debian's interpreter, whatever python3 comes first in PATH.
    const std::string cmd =
        "/usr/bin/python3 '" + script_path + "' '" + path + "' '" + content_path + "' '" + manifest_path + "'";
    const int status = std::system(cmd.c_str());
    // The helpers are removed before the status is asserted, so a failed run does not leave them
    // behind.
    std::remove(content_path.c_str());
    std::remove(manifest_path.c_str());
    std::remove(script_path.c_str());
    ASSERT_EQ(status, 0) << cmd;
}

inline std::string gb18030_of(const std::string& utf8) {
    iconv_t cd = ::iconv_open("GB18030", "UTF-8");
    // GB18030 takes at most four bytes per character, and each character is at least one UTF-8
    // byte, so this room cannot run out.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* from = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    char* to = out.data();
    size_t room = out.size();
    const size_t done = ::iconv(cd, &from, &left, &to, &room);
    ::iconv_close(cd);
    // A failure returns (size_t)-1. EXPECT lets the test go on with whatever was converted.
    EXPECT_NE(done, static_cast<size_t>(-1));
    // This keeps only the written bytes. For "张", out starts at 3*4+16 = 28 bytes, two are
    // written, room ends at 26, and the size becomes 2.
    out.resize(out.size() - room);
    return out;
}

inline void write_bytes_to(const std::string& path, const std::string& bytes) {
    // Binary mode writes the bytes unchanged, such as GB18030 text, and trunc replaces any earlier
    // content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace qinghe::testing
