// A school's CSV file of any bytes, decoded, split and checked against a small
// register: nothing crashes, a file that decodes is valid UTF-8 after it, and a plan
// that passes the check refers only to its own students, one number each.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "import/csv_reader.h"
#include "import/import_check.h"

using namespace qinghe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!to_utf8(bytes, text)) return 0;
    FUZZ_CHECK(detect_text_encoding(text) == TextEncoding::Utf8);
    SheetRows sheet;
    std::string error;
    if (!parse_csv(text, sheet, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    RegisterState state;
    state.students = {{10001, "张伟", true, "", "111", ""}, {7, "李娜", false, "", "", ""}};
    state.subjects = {"英语", "数学"};
    state.number_named = [](int64_t n) { return n % 3 == 0; };
    const ColumnMapping mapping = match_columns(sheet.rows.empty() ? SheetRow{} : sheet.rows.front());
    for (const bool add : {false, true}) {
        const ImportCheck check = check_import(sheet, mapping, state, add);
        FUZZ_CHECK(check.numbers.size() == check.plan.students.size());
        for (const RowCheck& r : check.rows) {
            FUZZ_CHECK(r.row >= 1 && r.row < sheet.rows.size());
            FUZZ_CHECK(r.problems.empty() == (r.student >= 0));
            FUZZ_CHECK(r.student < static_cast<int>(check.plan.students.size()));
        }
        if (!check.ok()) continue;
        for (const OpeningBalance& b : check.plan.balances) FUZZ_CHECK(b.student < check.plan.students.size());
        for (size_t i = 0; i < check.plan.students.size(); ++i)
            for (size_t j = i + 1; j < check.plan.students.size(); ++j)
                if (!check.plan.students[i].existing || !check.plan.students[j].existing)
                    FUZZ_CHECK(check.numbers[i] != check.numbers[j]);
    }
    return 0;
}
