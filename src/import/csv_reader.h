#pragma once
// Comma-separated text as a Chinese Excel saves it: UTF-8 (with or without its byte
// order mark) or GB18030 (which covers GBK); which one is told from the bytes.
// Quoted fields may hold commas, doubled quotes and line breaks.
#include <string>
#include <string_view>

#include "import/sheet_rows.h"

namespace qinghe {

enum class TextEncoding { Utf8, Gb18030 };

// The bytes' encoding: UTF-8 when they are valid UTF-8 throughout, else GB18030.
TextEncoding detect_text_encoding(std::string_view bytes);

// The bytes as UTF-8; false when they are neither valid UTF-8 nor valid GB18030.
bool to_utf8(std::string_view bytes, std::string& out);

// Splits UTF-8 CSV text into rows; false (with `error`) on a quote left open.
bool parse_csv(std::string_view text, SheetRows& out, std::string& error);

// The file read, decoded and split.
bool read_csv_file(const std::string& path, SheetRows& out, std::string& error);

}  // namespace qinghe
