/*
 * Runs the tool's spreadsheet-import mode. It parses the arguments, turns the file into an
 * absolute path from the starting folder and makes the data folder; a record-files folder that has
 * no record files yet gets its files made first. It then changes into the data folder and runs
 * import_into there. import_into reads the sheet, requires two columns in its first row, loads the
 * register state and checks every row before anything is written; only a clean check reaches
 * import_opening_plan. Afterwards the working directory is restored, and files made for a new
 * folder are removed when nothing was written.
 */
#include "import_init.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_check.h"
#include "import/register_state.h"
#include "import/sheet_file.h"
#include "sample_data/data_folder_setup.h"
#include "store/backend_choice.h"
#include "store/opening_import.h"
#include "store/core/text_forms.h"

namespace {

// parse_import_arguments fills this: folder is the single positional argument and file the value
// after --import.
struct ImportArguments {
    std::string folder;
    std::string file;
    bool add_subjects = false;
};

// True when the arguments are an import's; `ok` says whether they are complete.
bool parse_import_arguments(int argc, char** argv, ImportArguments& out, bool& ok) {
    // Whether --import appeared at all; this alone decides whether this mode takes the command.
    bool asked = false;
    ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--import") {
            asked = true;
            // A missing value, or a second --import, marks the arguments incomplete without
            // consuming anything.
            if (i + 1 >= argc || !out.file.empty()) ok = false;
            else out.file = argv[++i];
        } else if (arg == "--add-subjects") {
            out.add_subjects = true;
        } else if (arg.starts_with("-") || arg.empty() || !out.folder.empty()) {
            ok = false;
        } else {
            out.folder = std::string(arg);
        }
    }
    if (asked && out.folder.empty()) ok = false;
    return asked;
}

// Row indices count from 0 but are printed from 1: row 0 becomes 第 1 行, followed by its problems
// joined with a full-width semicolon.
std::string row_line(const qinghe::RowCheck& r) {
    std::string line = "第 " + std::to_string(r.row + 1) + " 行：";
    for (size_t i = 0; i < r.problems.size(); ++i) line += (i ? "；" : "") + r.problems[i];
    return line;
}

int import_into(const ImportArguments& args, bool& wrote) {
    using namespace qinghe;
    SheetRows sheet;
    std::string error;
    if (!read_sheet_file(args.file, sheet, error)) {
        std::fprintf(stderr, "qinghe-init: %s\n", error.c_str());
        return 1;
    }
    // Columns are matched from the first sheet row. An empty sheet maps an empty row, so the check
    // of required columns below fails instead of reading past the end.
    const ColumnMapping mapping = match_columns(sheet.rows.empty() ? SheetRow{} : sheet.rows.front());
    for (const ImportField f : {ImportField::姓名, ImportField::性别}) {
        if (!mapping.has(f)) {
            std::fprintf(stderr, "qinghe-init: %s 的第一行没有“%s”列，未做任何改动\n", args.file.c_str(),
                         std::string(import_field_name(f)).c_str());
            return 1;
        }
    }
    const RecordLayout* missing = nullptr;
    // When no state comes back, read_register_state has pointed missing at the layout whose file
    // it lacked, and the message is built from that layout.
    std::unique_ptr<RegisterState> state = read_register_state(missing);
    if (!state) {
        std::fprintf(stderr, "qinghe-init: %s\n", missing_file_message(*missing).c_str());
        return 1;
    }
    ImportCheck check = check_import(sheet, mapping, *state, args.add_subjects);
    state.reset();  // closes the files the check looked into
    if (!check.ok()) {
        for (const RowCheck& r : check.rows)
            if (!r.problems.empty()) std::fprintf(stderr, "%s\n", row_line(r).c_str());
        // Missing subjects get their own hint only without --add-subjects, since with it they
        // would be added.
        if (!args.add_subjects && !check.missing_subjects.empty()) {
            std::string names;
            for (const std::string& s : check.missing_subjects) names += (names.empty() ? "" : "、") + s;
            std::fprintf(stderr, "qinghe-init: 学科表中没有：%s；加上 --add-subjects 可一并添加\n", names.c_str());
        }
        std::fprintf(stderr, "qinghe-init: %zu 行有问题，未做任何改动\n", check.bad_rows());
        return 1;
    }
    check.plan.at = current_datetime();
    const OpeningImportDone done = import_opening_plan(check.plan);
    if (done.result != OpeningImportDone::Result::Imported) {
        std::fprintf(stderr, "qinghe-init: 导入失败，未做任何改动：%s\n", done.problem.c_str());
        return 1;
    }
    // Set only after a successful import; run_import_init uses it to decide whether newly made
    // record files stay.
    wrote = true;
    std::printf("已导入 %s：新增学生 %zu 人，剩余课时 %zu 条，新增学科 %zu 个（已登记的学生 %zu 人）\n",
                args.file.c_str(), done.students_added, done.balances_added, done.subjects_added,
                check.plan.students.size() - check.plan.new_student_count());
    return 0;
}

}  // namespace

// Returns -1 without --import, 2 for incomplete arguments, 1 for a failure here, and otherwise
// import_into's status.
int run_import_init(int argc, char** argv) {
    ImportArguments args;
    bool complete = false;
    if (!parse_import_arguments(argc, argv, args, complete)) return -1;
    if (!complete) {
        std::fprintf(stderr, "用法：qinghe-init 目录 --import 文件 [--add-subjects]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    // The file is named from where the command was given.
    std::error_code ec;
    // Resolved against the current directory before chdir changes what a relative path means; for
    // example, a.xlsx given from /home/u becomes /home/u/a.xlsx.
    const fs::path file = fs::absolute(args.file, ec);
    args.file = file.string();
    // The error from create_directories is not checked itself; is_directory decides whether the
    // folder is usable.
    fs::create_directories(args.folder, ec);
    if (!fs::is_directory(args.folder, ec)) {
        std::fprintf(stderr, "qinghe-init: 无法创建目录 %s\n", args.folder.c_str());
        return 1;
    }
    // A folder with neither record files nor a server is a new school: its files are
    // made first, and taken away again when the import writes nothing.
    bool created = false;
    if (qinghe::backend_for_folder(args.folder) == qinghe::Backend::RecordFiles &&
        qinghe::sample::existing_record_files(args.folder).empty()) {
        std::string error;
        if (!qinghe::sample::create_record_files(args.folder, error)) {
            std::fprintf(stderr, "qinghe-init: %s\n", error.c_str());
            return 1;
        }
        created = true;
    }
    const fs::path back = fs::current_path(ec);
    // import_into runs with the data folder as its working directory, so anything it opens by a
    // relative path is looked up in that folder.
    if (::chdir(args.folder.c_str()) != 0) {
        std::fprintf(stderr, "qinghe-init: 无法进入目录 %s\n", args.folder.c_str());
        return 1;
    }
    bool wrote = false;
    const int status = import_into(args, wrote);
    // If the way back fails, a successful import still exits with 1 and a failed one keeps its
    // status; either way the created files are then not removed.
    if (::chdir(back.c_str()) != 0) return status == 0 ? 1 : status;
    if (created && !wrote) qinghe::sample::remove_record_files(args.folder);
    return status;
}
