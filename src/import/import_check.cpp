/*
 * Checks a sheet of students before import and builds the import plan at the same time.
 * check_import runs one Checker, which first indexes the registered students by number and by name
 * plus phone. check_row then goes through each non-blank row after the header: it collects the
 * row's problems, finds or adds its plan student through find_student and queues its subject
 * balance. Rows naming the same student share one plan entry, keyed by number within the file or
 * by name and phone. Finally run passes the plan, the last registered number and all registered
 * numbers to number_new_students.
 */
#include "import/import_check.h"

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// Name and phone as one key (the separator is no character a cell can hold unnoticed).
using NamePhone = std::string;
// The \x1f byte separates the two parts, so a name ending where a phone begins cannot give the
// same key as a different split of the same letters.
NamePhone name_phone(const std::string& name, const std::string& phone) { return name + '\x1f' + phone; }

// Only spaces (ASCII and ideographic), or nothing: what remove_spaces would leave empty.
bool blank_text(std::string_view s) {
    // A cell made only of spaces and ideographic spaces counts as empty; any other character, a
    // tab included, makes it non-blank.
    for (size_t i = 0; i < s.size();) {
        if (s[i] == ' ') ++i;
        else if (s.substr(i, 3) == "\xE3\x80\x80") i += 3;
        else return false;
    }
    return true;
}

// Without the spaces (ASCII and ideographic) that a cell often has around its value.
std::string trimmed(std::string_view s) {
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    // Repeats until a pass cuts nothing, so mixed runs of spaces, tabs and ideographic spaces are
    // removed from both ends.
    for (bool cut = true; cut;) {
        cut = false;
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1), cut = true;
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1), cut = true;
        if (s.starts_with(kIdeographicSpace)) s.remove_prefix(3), cut = true;
        if (s.ends_with(kIdeographicSpace)) s.remove_suffix(3), cut = true;
    }
    return std::string(s);
}

std::string quoted(std::string_view s) { return "“" + std::string(s) + "”"; }
// Row indexes count from 0 with the header at 0, so row r is reported as the r+1-th line the user
// sees in the sheet.
std::string row_name(size_t row) { return "第 " + std::to_string(row + 1) + " 行"; }

class Checker {
public:
    Checker(const SheetRows& sheet, const ColumnMapping& mapping, const RegisterState& state, bool add_missing)
        : sheet_(sheet), mapping_(mapping), state_(state), add_missing_(add_missing),
          catalogue_(state.subjects.begin(), state.subjects.end()) {
        for (size_t i = 0; i < state.students.size(); ++i) {
            const RegisteredStudent& s = state.students[i];
            // When registered students share a number or a name and phone, emplace keeps the first
            // one's index.
            registered_by_number_.emplace(s.number, i);
            registered_by_name_phone_.emplace(name_phone(s.name, s.phone), i);
        }
    }

    ImportCheck run() {
        // Row 0 is the header. Rows whose every field is blank are skipped and get no RowCheck.
        for (size_t r = 1; r < sheet_.rows.size(); ++r)
            if (!blank(r)) out_.rows.push_back(check_row(r));
        std::optional<int64_t> last;
        std::vector<int64_t> held;
        for (const RegisteredStudent& s : state_.students) held.push_back(s.number);
        // The last registered student, in the order given, supplies `last`; with no students it
        // stays empty.
        if (!state_.students.empty()) last = state_.students.back().number;
        out_.numbers = number_new_students(out_.plan, last, std::move(held), state_.number_named);
        return std::move(out_);
    }

private:
    // A field with no mapped column reads as an empty string, so it counts as blank and absent.
    const std::string& get(size_t row, ImportField f) const {
        static const std::string none;
        return mapping_.has(f) ? sheet_.cell(row, static_cast<size_t>(mapping_[f])) : none;
    }
    bool blank(size_t row) const {
        return std::all_of(kImportFields.begin(), kImportFields.end(),
                           [&](ImportField f) { return blank_text(get(row, f)); });
    }

    RowCheck check_row(size_t r) {
        RowCheck rc;
        rc.row = r;
        auto& problems = rc.problems;
        const std::string& name = get(r, ImportField::姓名);
        const std::string& phone = get(r, ImportField::电话);
        // Name and phone are used as written, while sex, number, subject and hours are trimmed
        // first.
        const std::string sex = trimmed(get(r, ImportField::性别));
        const std::string number_cell = trimmed(get(r, ImportField::学号));
        const std::string subject = trimmed(get(r, ImportField::学科));
        const std::string hours_cell = trimmed(get(r, ImportField::课时));

        const bool named = !blank_text(name);
        if (!named) problems.push_back("没有姓名");
        if (sex != "男" && sex != "女")
            problems.push_back(sex.empty() ? "没有性别" : "性别" + quoted(sex) + "不是“男”或“女”");
        std::optional<int64_t> number;
        bool number_ok = true;
        if (!number_cell.empty()) {
            number = whole_number_in(number_cell);
            // Numbers must lie in 1..INT32_MAX because they are stored as int32; "0", "-3" and
            // "3.5" are all rejected, and a bad number also keeps the row from finding a student.
            if (!number || *number <= 0 || *number > INT32_MAX) {
                problems.push_back("学号" + quoted(number_cell) + "不是正整数");
                number.reset();
                number_ok = false;
            }
        }
        std::optional<int64_t> hours;
        if (!hours_cell.empty()) {
            hours = whole_number_in(hours_cell);
            // Hours may be zero or negative; only a value that is not a whole number is a problem.
            if (!hours) problems.push_back("剩余课时" + quoted(hours_cell) + "不是整数");
        }
        if (subject.empty() && !hours_cell.empty()) problems.push_back("有剩余课时，没有学科");
        if (!subject.empty() && hours_cell.empty()) problems.push_back("有学科，没有剩余课时");
        // An unknown subject is listed once in missing_subjects, in order of first appearance.
        // With add_missing it is also queued once for creation and the row is not faulted;
        // otherwise every row using it gets a problem.
        if (!subject.empty() && !catalogue_.contains(subject)) {
            if (missing_seen_.insert(subject).second) {
                out_.missing_subjects.push_back(subject);
                if (add_missing_) out_.plan.new_subjects.push_back(subject);
            }
            if (!add_missing_) problems.push_back("学科" + quoted(subject) + "不在学科表中");
        }

        // The student is looked up whenever the row has a name and a usable or empty number, even
        // if other problems were found.
        if (named && number_ok) rc.student = find_student(r, name, phone, sex == "男", number, problems);
        if (rc.student >= 0 && !subject.empty() && hours) {
            // The key joins the student's plan index and the subject. The first row wins, and a
            // later row with the same pair gets a problem naming that first row; zero hours
            // reserve the pair without adding a balance.
            const auto [at, added] = balance_rows_.emplace(std::to_string(rc.student) + '\x1f' + subject, r);
            if (!added) {
                problems.push_back("该学生的学科" + quoted(subject) + "在" + row_name(at->second) + "已有");
            } else if (*hours != 0) {
                out_.plan.balances.push_back({static_cast<size_t>(rc.student), subject, *hours});
            }
        }
        if (!problems.empty()) rc.student = -1;
        return rc;
    }

    // The plan's student for the row, made when the row is its first; -1 with a problem.
    int find_student(size_t r, const std::string& name, const std::string& phone, bool boy,
                     std::optional<int64_t> number, std::vector<std::string>& problems) {
        const NamePhone key = name_phone(name, phone);
        // With a number, four cases in order: a number seen earlier in the file must come with the
        // same name; a registered number must carry the registered name; a registered name and
        // phone under another number is refused; otherwise the row makes a new student.
        if (number) {
            if (const auto in_file = file_by_number_.find(*number); in_file != file_by_number_.end()) {
                const OpeningStudent& s = out_.plan.students[in_file->second];
                if (s.record.姓名 == name) return static_cast<int>(in_file->second);
                problems.push_back("学号 " + std::to_string(*number) + " 在" + row_name(first_row_[in_file->second]) +
                                   "已用于另一个学生" + quoted(s.record.姓名));
                return -1;
            }
            if (const auto reg = registered_by_number_.find(static_cast<int32_t>(*number));
                reg != registered_by_number_.end()) {
                const RegisteredStudent& s = state_.students[reg->second];
                if (s.name != name) {
                    problems.push_back("学号 " + std::to_string(*number) + " 已属于登记的学生" + quoted(s.name));
                    return -1;
                }
                const size_t i = plan_of_registered(reg->second, r);
                file_by_number_.emplace(*number, i);
                return static_cast<int>(i);
            }
            if (const auto reg = registered_by_name_phone_.find(key); reg != registered_by_name_phone_.end()) {
                const RegisteredStudent& s = state_.students[reg->second];
                problems.push_back("姓名和电话与登记的学生（学号 " + std::to_string(s.number) + "）相同，学号却不同");
                return -1;
            }
            const size_t i = add_new(r, name, phone, boy, number);
            file_by_number_.emplace(*number, i);
            file_by_name_phone_.emplace(key, i);
            return static_cast<int>(i);
        }
        // Without a number the name and phone decide: an earlier row of the file, then a
        // registered student, then a new entry. Two rows with the same name and phone therefore
        // share one plan student.
        if (const auto in_file = file_by_name_phone_.find(key); in_file != file_by_name_phone_.end())
            return static_cast<int>(in_file->second);
        size_t i = 0;
        if (const auto reg = registered_by_name_phone_.find(key); reg != registered_by_name_phone_.end())
            i = plan_of_registered(reg->second, r);
        else
            i = add_new(r, name, phone, boy, std::nullopt);
        file_by_name_phone_.emplace(key, i);
        return static_cast<int>(i);
    }

    // Gives each registered student at most one plan entry, marked existing and copied from the
    // register, and records the row that first brought it in.
    size_t plan_of_registered(size_t registered, size_t r) {
        if (const auto it = plan_by_registered_.find(registered); it != plan_by_registered_.end()) return it->second;
        const RegisteredStudent& s = state_.students[registered];
        OpeningStudent o;
        o.existing = true;
        o.number = s.number;
        o.record = {s.number, s.name, s.boy, s.school, s.phone, s.note};
        out_.plan.students.push_back(std::move(o));
        first_row_.push_back(r);
        plan_by_registered_.emplace(registered, out_.plan.students.size() - 1);
        return out_.plan.students.size() - 1;
    }

    // A new student without a number gets 学号 0 in its record and an empty number. School and note
    // are taken from the row as written, untrimmed.
    size_t add_new(size_t r, const std::string& name, const std::string& phone, bool boy,
                   std::optional<int64_t> number) {
        OpeningStudent o;
        if (number) o.number = static_cast<int32_t>(*number);
        o.record.学号 = o.number.value_or(0);
        o.record.姓名 = name;
        o.record.性别 = boy;
        o.record.学校 = get(r, ImportField::学校);
        o.record.电话 = phone;
        o.record.备注 = get(r, ImportField::备注);
        out_.plan.students.push_back(std::move(o));
        first_row_.push_back(r);
        return out_.plan.students.size() - 1;
    }

    const SheetRows& sheet_;
    const ColumnMapping& mapping_;
    const RegisterState& state_;
    const bool add_missing_;
    const std::unordered_set<std::string> catalogue_;
    std::unordered_map<int32_t, size_t> registered_by_number_;
    std::unordered_map<NamePhone, size_t> registered_by_name_phone_;
    // Numbers given in the file, each mapped to its student's plan index.
    std::unordered_map<int64_t, size_t> file_by_number_;
    std::unordered_map<NamePhone, size_t> file_by_name_phone_;
    std::unordered_map<size_t, size_t> plan_by_registered_;
    std::unordered_map<std::string, size_t> balance_rows_;  // student and subject -> its row
    std::set<std::string> missing_seen_;
    std::vector<size_t> first_row_;  // per plan student
    ImportCheck out_;
};

}  // namespace

// A check with no rows, as from a sheet holding only a header, is ok.
bool ImportCheck::ok() const { return bad_rows() == 0; }

size_t ImportCheck::bad_rows() const {
    return static_cast<size_t>(
        std::count_if(rows.begin(), rows.end(), [](const RowCheck& r) { return !r.problems.empty(); }));
}

// Accepts an optional sign, digits, and optionally a point followed only by zeros: "+12" gives 12,
// "-3" gives -3, and "7.00" and "7." give 7, while "7.5", "1e3", ".5" and "-" give nothing.
std::optional<int64_t> whole_number_in(std::string_view cell) {
    const std::string s = fold_full_width(trimmed(cell));
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t digits_from = i;
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Refuses further digits once value exceeds (INT64_MAX - 9) / 10, so value * 10 + 9 never
        // overflows.
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (s[i] - '0');
    }
    if (i == digits_from) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] == '0'; ++i) {
        }
    }
    if (i != s.size()) return std::nullopt;
    return negative ? -value : value;
}

ImportCheck check_import(const SheetRows& sheet, const ColumnMapping& mapping, const RegisterState& state,
                         bool add_missing_subjects) {
    // Each call uses a fresh Checker, since its maps and plan fill up as the rows are read.
    return Checker(sheet, mapping, state, add_missing_subjects).run();
}

}  // namespace qinghe
