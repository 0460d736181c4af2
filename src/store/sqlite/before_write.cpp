/*
 * Keeps one process-wide hook in a function-local static; before_record_write calls it only when
 * one is set.
 */
#include "store/sqlite/before_write.h"

#include <utility>

namespace qinghe {
namespace {

std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}

}  // namespace

void set_before_record_write(std::function<void()> h) { hook() = std::move(h); }

void before_record_write() {
    if (hook()) hook()();
}

}  // namespace qinghe
