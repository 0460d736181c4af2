#pragma once
// The fatal errors of record access, with their codes and messages.

namespace qinghe {

[[noreturn]] void fatal_no_current_file();
[[noreturn]] void fatal_no_such_field();
// A boolean, text or date-time was expected and another kind was read.
[[noreturn]] void fatal_kind_mismatch();
// A number was expected and a non-numeric kind was read.
[[noreturn]] void fatal_not_a_number();

}  // namespace qinghe
