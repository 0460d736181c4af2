// qinghe-init DIR [--demo | --large | --missing]: brings a data folder's five record
// files into being, empty or filled with a sample school; with --missing only those
// that are missing, empty. Never overwrites a record file. --version prints the version.
// The forms for a school on a PostgreSQL server are in server_init.h, the import of
// a school's spreadsheet in import_init.h.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <system_error>

#include "sample_data/data_folder_setup.h"
#include "sample_data/school_plans.h"
#include "sample_data/school_writer.h"
#include "import_init.h"
#include "server_init.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"

namespace {

enum class Fill { Empty, Demo, Large, Missing };

struct Arguments {
    std::filesystem::path folder;
    Fill fill = Fill::Empty;
};

bool parse_arguments(int argc, char** argv, Arguments& out) {
    bool have_folder = false, have_fill = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--demo" || arg == "--large" || arg == "--missing") {
            if (have_fill) return false;
            out.fill = arg == "--demo" ? Fill::Demo : arg == "--large" ? Fill::Large : Fill::Missing;
            have_fill = true;
        } else if (arg.starts_with("-") || have_folder || arg.empty()) {
            return false;
        } else {
            out.folder = std::filesystem::path(arg);
            have_folder = true;
        }
    }
    return have_folder;
}

bool fill_folder(const std::filesystem::path& folder, Fill fill, std::string& error) {
    using namespace qinghe::sample;
    const qinghe::DateTime now = qinghe::current_datetime();
    switch (fill) {
        case Fill::Empty:
        case Fill::Missing: return true;
        case Fill::Demo: return write_school_with_store(folder, plan_demo_school(now), error);
        case Fill::Large: return write_school_in_bulk(folder, plan_large_school(now), error);
    }
    return false;
}

// Only the files that are missing, each empty (the settings file with its first
// record); the files that exist are not opened at all.
int create_missing(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> created;
    std::string error;
    if (!qinghe::sample::create_missing_record_files(folder, created, error)) {
        std::fprintf(stderr, "qinghe-init: %s；未做任何改动\n", error.c_str());
        return 1;
    }
    if (created.empty()) {
        std::printf("%s 中的数据文件都在，未做任何改动\n", folder.c_str());
        return 0;
    }
    std::printf("已在 %s 创建缺少的（空的）数据文件：", folder.c_str());
    for (const auto& path : created) std::printf(" %s", path.filename().c_str());
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("qinghe-init %s\n", QINGHE_VERSION);
        return 0;
    }
    if (const int status = run_server_init(argc, argv); status >= 0) return status;
    if (const int status = run_import_init(argc, argv); status >= 0) return status;
    Arguments args;
    if (!parse_arguments(argc, argv, args)) {
        std::fprintf(stderr, "用法：qinghe-init 目录 [--demo | --large | --missing | --import 文件 [--add-subjects]]\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(args.folder, ec);
    if (ec || !std::filesystem::is_directory(args.folder)) {
        std::fprintf(stderr, "qinghe-init: 无法创建目录 %s\n", args.folder.c_str());
        return 1;
    }

    if (args.fill == Fill::Missing) return create_missing(args.folder);

    // All five are checked before anything is created, so a refusal changes nothing.
    const auto existing = qinghe::sample::existing_record_files(args.folder);
    if (!existing.empty()) {
        for (const auto& path : existing) std::fprintf(stderr, "qinghe-init: 已存在：%s\n", path.c_str());
        std::fprintf(stderr,
                     "qinghe-init: 不覆盖已有的数据文件，未做任何改动。只创建缺少的文件（空的）请用：qinghe-init %s "
                     "--missing\n",
                     args.folder.c_str());
        return 1;
    }

    std::string error;
    if (!qinghe::sample::create_record_files(args.folder, error)) {
        std::fprintf(stderr, "qinghe-init: %s\n", error.c_str());
        return 1;
    }
    if (!fill_folder(args.folder, args.fill, error)) {
        qinghe::sample::remove_record_files(args.folder);
        std::fprintf(stderr, "qinghe-init: %s；已删除刚创建的数据文件\n", error.c_str());
        return 1;
    }
    std::string made;
    for (const qinghe::RecordLayout* layout : qinghe::all_layouts()) made += " " + std::string(layout->file_name);
    std::printf("已在 %s 创建%s\n", args.folder.c_str(), made.c_str());
    return 0;
}
