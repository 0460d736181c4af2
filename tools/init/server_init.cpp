/*
 * Implements the server commands of qinghe-init. run_server_init parses the arguments, strips a
 * trailing desk role, and then creates a school on a server, copies a data folder to one, or
 * copies from one into a folder. Folders made for the run are listed by make_folders in a
 * MadeFolders guard. Its destructor removes them again unless keep is set after success, so every
 * early return through fail undoes them. fail prints the reason to stderr and gives exit status 1;
 * usage errors give 2, and arguments naming none of the flags give -1.
 */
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

// Prints one tab-separated line per copied file: its name and how many records went across.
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
    // Listed from the requested folder up to the first ancestor that already existed, so the
    // destructor removes children before their parents.
    std::vector<std::filesystem::path> made;  // innermost first
    bool keep = false;
    ~MadeFolders() {
        // Errors go into ec because a destructor must not throw; a folder that cannot be removed
        // is simply left.
        std::error_code ec;
        if (!keep)
            for (const auto& folder : made) std::filesystem::remove(folder, ec);  // only when empty
    }
};

MadeFolders make_folders(const std::string& dir) {
    MadeFolders folders;
    std::error_code ec;
    // Walks up from the absolute path until a path exists. For /a/b/c with only /a present, it
    // records /a/b/c and then /a/b. If absolute fails it returns an empty path and nothing is
    // recorded.
    for (std::filesystem::path p = std::filesystem::absolute(dir, ec); !p.empty() && !std::filesystem::exists(p, ec);
         p = p.parent_path())
        folders.made.push_back(p);
    // A failure here is not reported; the caller checks is_directory afterwards.
    std::filesystem::create_directories(dir, ec);
    return folders;
}

// The settings' first record: every feature shown, no password, no login.
std::vector<qinghe::Value> first_settings() {
    using qinghe::Value;
    return {Value::boolean(true), Value::boolean(true), Value::boolean(true),
            Value::boolean(true), Value::text(""),      Value::boolean(false)};
}

// Each early return lets the destructor of made remove the folders this run created.
int init_on_server(const std::string& dir, const std::string& given_conninfo, const std::string& desk_role) {
    // Desks reached over the school's network talk only to the server they trust.
    const std::string conninfo = qinghe::with_verified_server(given_conninfo);
    // Without a desk role, the connection file gets the same verified string that creates the
    // school.
    const std::string desks = desk_role.empty() ? conninfo : qinghe::with_desk_role(conninfo, desk_role);
    MadeFolders made = make_folders(dir);
    if (!std::filesystem::is_directory(dir)) return fail("无法创建目录 " + dir);
    // Resolved only once the folder is known to exist, since canonical without an error code
    // throws on a missing path. The printed and written paths use this form.
    const std::string folder = std::filesystem::canonical(dir).string();
    // Both refusals come before anything reaches the server, so a folder already in use leaves the
    // server untouched.
    if (std::filesystem::exists(folder + "/" + std::string(qinghe::kConnectionFileName)))
        return fail("已存在：" + folder + "/" + std::string(qinghe::kConnectionFileName) + "，未做任何改动");
    if (!qinghe::sample::existing_record_files(folder).empty())
        return fail(folder + " 中已有数据文件；要把它们复制到服务器，请用 --copy-to");
    std::string error;
    // The settings' first record goes in with the tables: the role that sets the school
    // up may be one the desks' connection file does not name.
    if (!qinghe::create_school_on_server(conninfo, error, first_settings(), desk_role)) return fail(error);
    // Written only after the school exists on the server, so a connection file is never left
    // pointing at nothing created.
    if (!qinghe::write_connection_file(folder, desks, error)) return fail(error);
    std::printf("已在服务器上建立青禾班务通的数据，并写入 %s/%s\n", folder.c_str(),
                std::string(qinghe::kConnectionFileName).c_str());
    made.keep = true;
    return 0;
}

}  // namespace

int run_server_init(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // "--desk-role ROLE" at the end, for the two forms that create the school.
    std::string desk_role;
    // Only five arguments of the form X Y Z --desk-role ROLE with a non-empty ROLE are cut to
    // three. With --copy-from in either of the first two places, all five stay and end in the
    // usage message.
    if (args.size() == 5 && args[3] == "--desk-role" && !args[4].empty() && args[1] != "--copy-from" &&
        args[0] != "--copy-from") {
        desk_role = args[4];
        args.resize(3);
    }
    // The create form: a folder first, which must not look like a flag.
    if (args.size() == 3 && args[1] == "--postgresql" && !args[0].starts_with("-"))
        return init_on_server(std::string(args[0]), std::string(args[2]), desk_role);
    // Anything else that is not a three-argument copy form is checked for known flags. If one
    // appears, the usage is printed with status 2; if not, -1 says the arguments ask for none of
    // these commands.
    if (args.size() != 3 || (args[0] != "--copy-to" && args[0] != "--copy-from")) {
        for (const std::string_view a : args)
            if (a == "--postgresql" || a == "--copy-to" || a == "--copy-from" || a == "--desk-role") {
                std::fprintf(stderr,
                             "用法：qinghe-init 目录 --postgresql 连接字符串 [--desk-role 前台角色]\n"
                             "      qinghe-init --copy-to 连接字符串 目录 [--desk-role 前台角色]\n"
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
        if (!qinghe::copy_school_to_server(dir, conninfo, copied, error, desk_role))
            return fail(error == qinghe::kSchoolAlreadyOnServer ? error : error + "；服务器上未做任何改动");
        std::printf("已把 %s 中的数据复制到服务器：\n", dir.c_str());
        // With a desk role, prints the connection string the desks' connection files need, built
        // the same way init_on_server builds it.
        if (!desk_role.empty())
            std::printf("各前台数据目录中的 %s 应写：%s\n", std::string(qinghe::kConnectionFileName).c_str(),
                        qinghe::with_desk_role(qinghe::with_verified_server(conninfo), desk_role).c_str());
    } else {
        // The target folder and its new parents are kept only when the copy succeeds.
        MadeFolders made = make_folders(dir);
        if (!qinghe::copy_school_from_server(conninfo, dir, copied, error)) return fail(error);
        made.keep = true;
        std::printf("已把服务器上的数据复制到 %s：\n", dir.c_str());
    }
    print_counts(copied);
    return 0;
}
