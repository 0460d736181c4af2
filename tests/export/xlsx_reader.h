#pragma once
// Reads a written workbook back with openpyxl (a separate reader, so that the tests do
// not trust our own idea of the format) and a temporary folder for the files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qinghe::testing {

class OutputFolder {
public:
    OutputFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qinghe-export-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~OutputFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Names of everything in the folder, hidden files included.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

struct XlsxCell {
    char type = 0;       // openpyxl's data type: 'n' number, 's' string, 'd' date, 'f' formula, 'b'
    std::string value;   // str() of the value; ISO form for dates
    std::string format;  // number format
    bool bold = false;
};

struct XlsxSheet {
    std::string title;
    std::string freeze;   // top-left cell of the scrolling pane, "A2" when one row is frozen
    std::string filter;   // the autofilter's range
    int max_row = 0;
    int max_column = 0;
    std::map<std::string, double> widths;  // column letter -> width in characters
    std::map<std::string, XlsxCell> cells; // "B3" -> cell, blank cells left out

    const XlsxCell& at(const std::string& ref) const {
        static const XlsxCell blank;
        const auto it = cells.find(ref);
        return it == cells.end() ? blank : it->second;
    }
};

namespace detail {

// Every text crosses the pipe hex-encoded, so any character survives.
inline const char* kReaderScript = R"PY(
import sys, openpyxl
def hx(s): return str(s).encode('utf-8').hex()
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    f = ws.auto_filter.ref or ''
    print('sheet', hx(ws.title), hx(ws.freeze_panes or ''), hx(f), ws.max_row, ws.max_column, sep='\t')
    for letter, dim in ws.column_dimensions.items():
        if dim.width: print('width', letter, repr(float(dim.width)), sep='\t')
    for row in ws.iter_rows():
        for c in row:
            if c.value is None: continue
            v = c.value.isoformat() if hasattr(c.value, 'isoformat') else c.value
            if isinstance(v, float) and v.is_integer(): v = int(v)
            print('cell', c.coordinate, c.data_type, hx(v), hx(c.number_format), int(bool(c.font and c.font.b)), sep='\t')
)PY";

inline std::string unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t')) parts.push_back(part);
    return parts;
}

inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

}  // namespace detail

// The sheets of the workbook; an empty list (and a test failure) when it cannot be read.
inline std::vector<XlsxSheet> read_xlsx(const std::string& path) {
    // Debian's openpyxl belongs to the system interpreter, whatever python3 is first in PATH.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string command = std::string(python) + " -c " + detail::quoted(detail::kReaderScript) + " " +
                                detail::quoted(path) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << python;
        return {};
    }
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    if (pclose(pipe) != 0) {
        ADD_FAILURE() << "openpyxl cannot read " << path << ":\n" << output;
        return {};
    }
    std::vector<XlsxSheet> sheets;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = detail::split_tabs(line);
        if (f.size() == 6 && f[0] == "sheet") {
            XlsxSheet sheet;
            sheet.title = detail::unhex(f[1]);
            sheet.freeze = detail::unhex(f[2]);
            sheet.filter = detail::unhex(f[3]);
            sheet.max_row = std::stoi(f[4]);
            sheet.max_column = std::stoi(f[5]);
            sheets.push_back(std::move(sheet));
        } else if (f.size() == 3 && f[0] == "width" && !sheets.empty()) {
            sheets.back().widths[f[1]] = std::stod(f[2]);
        } else if (f.size() == 6 && f[0] == "cell" && !sheets.empty()) {
            sheets.back().cells[f[1]] = {f[2].empty() ? '?' : f[2][0], detail::unhex(f[3]), detail::unhex(f[4]),
                                         f[5] == "1"};
        } else {
            ADD_FAILURE() << "unexpected reader output: " << line;
        }
    }
    return sheets;
}

}  // namespace qinghe::testing
