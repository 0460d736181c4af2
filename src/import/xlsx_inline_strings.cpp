/*
 * Fills the text of .xlsx cells that keep their string inside the sheet instead of in the shared
 * strings. It opens the zip, takes the first sheet's relation id from xl/workbook.xml, finds the
 * part that id names in xl/_rels/workbook.xml.rels, and parses that part's XML. Only cells of type
 * inlineStr count, and a cell that already has text keeps it. a1_position, also used by the
 * reader's reference resolver, turns an A1 reference into zero-based row and column.
 */
#include "import/xlsx_inline_strings.h"

#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <cctype>
#include <string_view>
#include <vector>

namespace qinghe {
namespace {

// A missing entry gives the empty text.
std::string entry_text(const orcus::zip_archive& zip, std::string_view name) {
    std::vector<unsigned char> bytes;
    if (!zip.read_file_entry(name, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

template <class Handler>
void parse_xml(const std::string& xml, Handler& handler) {
    orcus::sax_parser<Handler> parser(xml.data(), xml.size(), handler);
    parser.parse();
}

// Collects each element's attributes, which the parser reports before the element.
struct Attributes : orcus::sax_handler {
    std::vector<std::pair<std::string, std::string>> attrs;
    void attribute(const orcus::sax::parser_attribute& a) { attrs.emplace_back(a.name, a.value); }
    // Matches the attribute's name without its prefix, so "id" finds r:id; with repeats the last
    // wins, with none the empty text.
    std::string take(std::string_view name) {
        std::string v;
        for (const auto& [n, value] : attrs)
            if (n == name) v = value;
        return v;
    }
    // Called after every start element, so one element's attributes never reach the next.
    void clear() { attrs.clear(); }
};

// xl/workbook.xml: the relation id of the first sheet.
struct FirstSheet : Attributes {
    std::string id;
    void start_element(const orcus::sax::parser_element& e) {
        // id.empty() keeps the first sheet element's id.
        if (e.name == "sheet" && id.empty()) id = take("id");
        clear();
    }
};

// xl/_rels/workbook.xml.rels: the part a relation id names.
struct Relation : Attributes {
    std::string id, target;
    void start_element(const orcus::sax::parser_element& e) {
        // Keeps the target of the relationship whose Id equals the first sheet's id.
        if (e.name == "Relationship" && take("Id") == id) target = take("Target");
        clear();
    }
};

// The sheet: the text of every inline-string cell.
struct InlineCells : Attributes {
    SheetRows& rows;
    explicit InlineCells(SheetRows& r) : rows(r) {}

    bool in_cell = false, inline_cell = false, in_text = false;
    int row = 0, column = 0;
    std::string text;

    void start_element(const orcus::sax::parser_element& e) {
        if (e.name == "c") {
            in_cell = true;
            // Each c element resets the kind and the position from its t and r attributes.
            inline_cell = take("t") == "inlineStr";
            a1_position(take("r"), row, column);
            text.clear();
        } else if (e.name == "t" && inline_cell) {
            in_text = true;
        }
        clear();
    }
    void end_element(const orcus::sax::parser_element& e) {
        if (e.name == "t") in_text = false;
        if (e.name != "c") return;
        // A cell whose r did not parse (negative position) is skipped; rows grow as in Sheet::put.
        if (inline_cell && row >= 0 && column >= 0) {
            if (rows.rows.size() <= static_cast<size_t>(row)) rows.rows.resize(static_cast<size_t>(row) + 1);
            SheetRow& r = rows.rows[static_cast<size_t>(row)];
            if (r.size() <= static_cast<size_t>(column)) r.resize(static_cast<size_t>(column) + 1);
            // Only an empty cell is written, so text orcus already put there stays.
            if (r[static_cast<size_t>(column)].empty()) r[static_cast<size_t>(column)] = text;
        }
        in_cell = inline_cell = false;
    }
    // Texts arriving in several pieces, or in several t runs of one cell, are joined.
    void characters(std::string_view s, bool) {
        if (in_text) text += s;
    }
};

}  // namespace

// Anything up to the last '!' is the sheet name and is dropped; '$' is neither letter nor digit
// and is skipped. Letters count in base 26 with A as 1, digits in base 10, both less one: "AB3"
// gives column 27 (1×26+2−1), row 2. A missing part gives -1.
void a1_position(std::string_view reference, int& row, int& column) {
    if (const size_t bang = reference.rfind('!'); bang != std::string_view::npos) reference.remove_prefix(bang + 1);
    int col = 0, r = 0;
    for (const char c : reference) {
        if (std::isalpha(static_cast<unsigned char>(c))) col = col * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
        else if (std::isdigit(static_cast<unsigned char>(c))) r = r * 10 + (c - '0');
    }
    column = col - 1;
    row = r - 1;
}

void add_inline_strings(const std::string& path, SheetRows& rows) {
    orcus::zip_archive_stream_fd stream(path.c_str());
    orcus::zip_archive zip(&stream);
    zip.load();
    const std::string sheet_xml = [&] {
        FirstSheet first;
        const std::string workbook = entry_text(zip, "xl/workbook.xml");
        parse_xml(workbook, first);
        Relation rel;
        rel.id = first.id;
        const std::string rels = entry_text(zip, "xl/_rels/workbook.xml.rels");
        parse_xml(rels, rel);
        // No relation found: no sheet text, so nothing is added.
        if (rel.target.empty()) return std::string();
        // A target is relative to xl/ unless it starts with '/': "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml".
        const std::string part = rel.target.starts_with("/") ? rel.target.substr(1) : "xl/" + rel.target;
        return entry_text(zip, part);
    }();
    // Most workbooks keep their texts in the shared strings: nothing to do then.
    if (sheet_xml.find("inlineStr") == std::string::npos) return;
    InlineCells cells(rows);
    parse_xml(sheet_xml, cells);
}

}  // namespace qinghe
