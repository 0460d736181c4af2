/*
 * Raises the fatal errors of record access through fatal_error, each with one fixed message. No
 * current file and no such field pass no code, a kind mismatch passes 5 and a missing number
 * passes 2. The overloads that take a file and a field also pass a FatalPlace built by place_of,
 * so both forms share one message text.
 */
#include "store/core/record_errors.h"

#include "store/core/fatal.h"

namespace qinghe {
namespace {

// Builds the place from owned strings, since the field name arrives only as a view.
FatalPlace place_of(const std::string& file, std::string_view field) {
    FatalPlace place;
    place.file = file;
    place.field = std::string(field);
    return place;
}

constexpr const char* kNoSuchField = "指定字段不存在";
constexpr const char* kKindMismatch = "数据或数组类型不匹配";
constexpr const char* kNotANumber = "未得到所需要的数值型数据";

}  // namespace

void fatal_no_current_file() { fatal_error(std::nullopt, "未指定当前数据库或者指定数据库未打开"); }

void fatal_no_such_field() { fatal_error(std::nullopt, kNoSuchField); }
void fatal_no_such_field(const std::string& file, std::string_view field) {
    fatal_error(std::nullopt, kNoSuchField, place_of(file, field));
}

void fatal_kind_mismatch() { fatal_error(5, kKindMismatch); }
void fatal_kind_mismatch(const std::string& file, std::string_view field) {
    fatal_error(5, kKindMismatch, place_of(file, field));
}

void fatal_not_a_number() { fatal_error(2, kNotANumber); }
void fatal_not_a_number(const std::string& file, std::string_view field) {
    fatal_error(2, kNotANumber, place_of(file, field));
}

}  // namespace qinghe
