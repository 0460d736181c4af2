/*
 * Raises the fatal errors of record access, each through fatal_error with its code (or none) and
 * its message.
 */
#include "store/record_errors.h"

#include "store/fatal.h"

namespace qinghe {

void fatal_no_current_file() { fatal_error(std::nullopt, "未指定当前数据库或者指定数据库未打开"); }

void fatal_no_such_field() { fatal_error(std::nullopt, "指定字段不存在"); }

void fatal_kind_mismatch() { fatal_error(5, "数据或数组类型不匹配"); }

void fatal_not_a_number() { fatal_error(2, "未得到所需要的数值型数据"); }

}  // namespace qinghe
