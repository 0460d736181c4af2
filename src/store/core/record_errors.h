#pragma once
// The fatal errors of record access, with their codes and messages. Those with a file
// and a field name them in the box.
#include <string>
#include <string_view>

namespace qinghe {

[[noreturn]] void fatal_no_current_file();
[[noreturn]] void fatal_no_such_field();
[[noreturn]] void fatal_no_such_field(const std::string& file, std::string_view field);
// A boolean, text or date-time was expected and another kind was read.
[[noreturn]] void fatal_kind_mismatch();
[[noreturn]] void fatal_kind_mismatch(const std::string& file, std::string_view field);
// A number was expected and a non-numeric kind was read.
[[noreturn]] void fatal_not_a_number();
[[noreturn]] void fatal_not_a_number(const std::string& file, std::string_view field);

}  // namespace qinghe
