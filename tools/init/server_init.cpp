#include "server_init.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sample_data/data_folder_setup.h"
#include "store/core/layouts.h"
#include "store/pg/connection_file.h"
#include "store/school_copy.h"
#include "store/record_store.h"

namespace {

void print_counts(const std::vector<qinghe::CopiedFile>& copied) {
    for (const qinghe::CopiedFile& c : copied)
        std::printf("%s\t%lld 条记录\n", c.file.c_str(), static_cast<long long>(c.records));
}

int fail(const std::string& why) {
    std::fprintf(stderr, "qinghe-init: %s\n", why.c_str());
    return 1;
}

// Removes the folder made for an init that failed, and any parents made with it;
// nothing that was there before.
struct MadeFolders {
    std::vector<std::filesystem::path> made;  // innermost first
    bool keep = false;
    ~MadeFolders() {
        std::error_code ec;
        if (!keep)
            for (const auto& folder : made) std::filesystem::remove(folder, ec);  // only when empty
    }
};

MadeFolders make_folders(const std::string& dir) {
    MadeFolders folders;
    std::error_code ec;
    for (std::filesystem::path p = std::filesystem::absolute(dir, ec); !p.empty() && !std::filesystem::exists(p, ec);
         p = p.parent_path())
        folders.made.push_back(p);
    std::filesystem::create_directories(dir, ec);
    return folders;
}

int init_on_server(const std::string& dir, const std::string& given_conninfo) {
    // Desks reached over the school's network talk only to the server they trust.
    const std::string conninfo = qinghe::with_verified_server(given_conninfo);
    MadeFolders made = make_folders(dir);
    if (!std::filesystem::is_directory(dir)) return fail("无法创建目录 " + dir);
    const std::string folder = std::filesystem::canonical(dir).string();
    if (std::filesystem::exists(folder + "/" + std::string(qinghe::kConnectionFileName)))
        return fail("已存在：" + folder + "/" + std::string(qinghe::kConnectionFileName) + "，未做任何改动");
    if (!qinghe::sample::existing_record_files(folder).empty())
        return fail(folder + " 中已有数据文件；要把它们复制到服务器，请用 --copy-to");
    std::string error;
    if (!qinghe::create_school_on_server(conninfo, error)) return fail(error);
    if (!qinghe::write_connection_file(folder, conninfo, error)) return fail(error);
    // The first settings record, written as the program writes records.
    qinghe::RecordStore store;
    if (!store.open_file(folder + "/" + std::string(qinghe::kSettingsLayout.file_name)))
        return fail("无法写入设置记录：" + qinghe::open_error_text(qinghe::RecordStore::last_open_error()));
    if (!store.add_record({qinghe::Value::boolean(true), qinghe::Value::boolean(true), qinghe::Value::boolean(true),
                           qinghe::Value::boolean(true), qinghe::Value::text(""), qinghe::Value::boolean(false)}))
        return fail("无法写入设置记录");
    std::printf("已在服务器上建立青禾班务通的数据，并写入 %s/%s\n", folder.c_str(),
                std::string(qinghe::kConnectionFileName).c_str());
    made.keep = true;
    return 0;
}

}  // namespace

int run_server_init(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[1] == "--postgresql" && !args[0].starts_with("-"))
        return init_on_server(std::string(args[0]), std::string(args[2]));
    if (args.size() != 3 || (args[0] != "--copy-to" && args[0] != "--copy-from")) {
        for (const std::string_view a : args)
            if (a == "--postgresql" || a == "--copy-to" || a == "--copy-from") {
                std::fprintf(stderr,
                             "用法：qinghe-init 目录 --postgresql 连接字符串\n"
                             "      qinghe-init --copy-to 连接字符串 目录\n"
                             "      qinghe-init --copy-from 连接字符串 目录\n");
                return 2;
            }
        return -1;
    }
    const std::string conninfo(args[1]);
    const std::string dir(args[2]);
    std::vector<qinghe::CopiedFile> copied;
    std::string error;
    if (args[0] == "--copy-to") {
        if (!qinghe::copy_school_to_server(dir, conninfo, copied, error)) return fail(error + "；服务器上未做任何改动");
        std::printf("已把 %s 中的数据复制到服务器：\n", dir.c_str());
    } else {
        MadeFolders made = make_folders(dir);
        if (!qinghe::copy_school_from_server(conninfo, dir, copied, error)) return fail(error);
        made.keep = true;
        std::printf("已把服务器上的数据复制到 %s：\n", dir.c_str());
    }
    print_counts(copied);
    return 0;
}
