/*
 * Turns a folder's connection file into a ready server connection, and builds or rewrites the
 * libpq connection strings kept in such files. read_connection_file joins the file's lines into
 * one string, checks that libpq can parse it, and refuses a password in a file other users may
 * read. It remembers the last file read, keyed by everything stat() reports, so repeated opens of
 * one folder skip the read. borrow_folder_connection reads the file, borrows a pooled connection
 * for that string and calls ready(). write_connection_file only creates new files and never
 * overwrites one.
 */
#include "store/pg/connection_file.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace qinghe {
namespace {

std::string file_in(const std::string& folder) { return folder + "/" + std::string(kConnectionFileName); }

// Whether the connection string names a password (and so must be kept secret).
bool names_password(const std::string& conninfo, bool& valid, std::string& error) {
    // valid is false when libpq cannot parse the string; its message loses trailing newlines so it
    // fits inside the sentence the user is shown. The loop below also stops on a null option list.
    char* err = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &err);
    valid = options != nullptr;
    if (err != nullptr) {
        error = err;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        PQfreemem(err);
    }
    bool password = false;
    for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o)
        if (std::string_view(o->keyword) == "password" && o->val != nullptr && o->val[0] != '\0') password = true;
    PQconninfoFree(options);
    return password;
}

// Keeps the permission and special bits only, e.g. mode 0100640 of a regular file gives "0640".
std::string octal_mode(mode_t m) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(m & 07777));
    return buf;
}

// The connection string read last and the file it came from, as stat() saw it: every
// open of a record file reads its folder's connection file, and it is nearly always
// the same file. Any change to it (its text, its permissions, another file put in its
// place) changes what stat() says, and it is read again. A file's times have a coarse
// grain, so a file changed within the last moments could change again without them
// moving: such a file is not remembered.
struct ReadFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    timespec modified{}, changed{};
    std::string conninfo;

    // Every field must match to the nanosecond; a path that now names another file differs in
    // device or inode even if its text is the same.
    bool same_file(const std::string& p, const struct stat& st) const {
        return p == path && st.st_dev == device && st.st_ino == inode && st.st_size == size &&
               st.st_mode == mode && st.st_uid == owner && st.st_mtim.tv_sec == modified.tv_sec &&
               st.st_mtim.tv_nsec == modified.tv_nsec && st.st_ctim.tv_sec == changed.tv_sec &&
               st.st_ctim.tv_nsec == changed.tv_nsec;
    }
};

std::mutex last_read_mutex;
std::optional<ReadFile> last_read;

// A failed stat() returns nothing, so the caller reads the file and reports the failure itself.
std::optional<std::string> known_conninfo(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const std::lock_guard lock(last_read_mutex);
    if (last_read && last_read->same_file(path, st)) return last_read->conninfo;
    return std::nullopt;
}

// A file whose mtime or ctime is younger than kConnectionFileSettledSeconds also clears the entry,
// so an older remembered string for the same path cannot be served.
void remember_conninfo(const std::string& path, const struct stat& st, const std::string& conninfo) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec - st.st_mtim.tv_sec >= kConnectionFileSettledSeconds &&
                         now.tv_sec - st.st_ctim.tv_sec >= kConnectionFileSettledSeconds;
    const std::lock_guard lock(last_read_mutex);
    if (!settled) {
        last_read.reset();
        return;
    }
    last_read = ReadFile{path, st.st_dev, st.st_ino, st.st_size, st.st_mode, st.st_uid, st.st_mtim, st.st_ctim,
                         conninfo};
}

}  // namespace

// The folder is "." without a slash and "/" for a name like "/x.edb". For "/srv/class/roll.edb"
// the folder is the real path of "/srv/class" and the table is "roll". A bare ".edb" keeps its
// name. Nothing is returned when the folder cannot be resolved or has no connection file.
std::optional<PgTableName> server_table_for(const std::string& completed_name) {
    const size_t slash = completed_name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : completed_name.substr(0, slash);
    std::string last = slash == std::string::npos ? completed_name : completed_name.substr(slash + 1);
    char* resolved = ::realpath(dir.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    PgTableName name;
    name.folder = resolved;
    ::free(resolved);
    struct stat st {};
    if (::lstat(file_in(name.folder).c_str(), &st) != 0) return std::nullopt;
    if (last.size() > 4 && last.ends_with(".edb")) last.resize(last.size() - 4);
    name.table = last;
    return name;
}

// lstat() counts a dangling symlink as present; reading it later fails with a message rather than
// the folder quietly being taken as local.
bool folder_uses_server(const std::string& folder) {
    struct stat st {};
    return ::lstat(file_in(folder).c_str(), &st) == 0;
}

bool read_connection_file(const std::string& folder, std::string& conninfo, std::string& problem) {
    const std::string path = file_in(folder);
    // Checked before opening, so an unchanged settled file is never read again.
    if (std::optional<std::string> known = known_conninfo(path)) {
        conninfo = std::move(*known);
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // fstat() on the open descriptor checks the very file being read. A directory or FIFO in its
    // place is refused.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        problem = "无法读取数据库连接文件 " + path;
        return false;
    }
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    // n is 0 at end of file and negative only when a read failed.
    if (n < 0) {
        problem = "无法读取数据库连接文件 " + path;
        return false;
    }
    conninfo.clear();
    size_t start = 0;
    // Trailing CR, spaces and tabs are cut, blank and '#' lines are skipped, and the rest is
    // joined with single spaces. For example "host=a\r\n  # note\n dbname=b" becomes "host=a
    // dbname=b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        conninfo += (conninfo.empty() ? "" : " ") + line.substr(first);
    }
    if (conninfo.empty()) {
        problem = "数据库连接文件 " + path + " 中没有连接字符串";
        return false;
    }
    bool valid = false;
    std::string error;
    const bool password = names_password(conninfo, valid, error);
    if (!valid) {
        problem = "数据库连接文件 " + path + " 中的连接字符串无效：" + error;
        return false;
    }
    // 077 covers the group and other bits, so a password in a file with mode 0640 is refused and
    // 0600 is accepted.
    if (password && (st.st_mode & 077) != 0) {
        problem = "数据库连接文件 " + path + " 含有密码，却允许其他用户读取（权限 " + octal_mode(st.st_mode) +
                  "），已拒绝使用；请执行 chmod 600 " + path + "，或把密码移到 ~/.pgpass";
        return false;
    }
    // Only a string that passed every check is remembered, so a refused file is checked again on
    // each open.
    remember_conninfo(path, st, conninfo);
    return true;
}

// Adds sslmode=verify-full when a host or hostaddr names a network server (a value starting with
// '/' is a socket folder) and no sslmode or requiressl is given. URIs get it as a query parameter
// after '?' or '&'. A string libpq cannot parse comes back unchanged, so the connect reports it.
std::string with_verified_server(const std::string& conninfo) {
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    if (options == nullptr) return conninfo;
    bool tcp = false;
    bool has_sslmode = false;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        const std::string_view key = o->keyword;
        const std::string_view value = o->val != nullptr ? o->val : "";
        if ((key == "host" || key == "hostaddr") && !value.empty() && value.front() != '/') tcp = true;
        if ((key == "sslmode" || key == "requiressl") && !value.empty()) has_sslmode = true;
    }
    PQconninfoFree(options);
    if (!tcp || has_sslmode) return conninfo;
    const bool uri = conninfo.starts_with("postgresql://") || conninfo.starts_with("postgres://");
    if (!uri) return conninfo + " sslmode=verify-full";
    return conninfo + (conninfo.find('?') == std::string::npos ? "?" : "&") + "sslmode=verify-full";
}

// Rebuilds the string in key=value form, even from a URI, without password, user or unset options,
// then appends user=role. Empty values or values holding a space, quote, backslash or '=' are
// single-quoted with backslash escapes, e.g. O'Neil becomes 'O\'Neil'.
std::string with_desk_role(const std::string& conninfo, const std::string& role) {
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    if (options == nullptr) return conninfo;
    const auto quoted = [](std::string_view value) {
        std::string q = "'";
        for (const char c : value) {
            if (c == '\\' || c == '\'') q += '\\';
            q += c;
        }
        return q + "'";
    };
    const auto plain = [](std::string_view value) {
        return !value.empty() && value.find_first_of(" \t\n\r'\\=") == std::string_view::npos;
    };
    std::string out;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        const std::string_view key = o->keyword;
        if (key == "password" || key == "user" || o->val == nullptr) continue;
        const std::string_view value = o->val;
        out += (out.empty() ? "" : " ") + std::string(key) + "=" + (plain(value) ? std::string(value) : quoted(value));
    }
    PQconninfoFree(options);
    return out + (out.empty() ? "" : " ") + "user=" + (plain(role) ? role : quoted(role));
}

bool write_connection_file(const std::string& folder, const std::string& conninfo, std::string& problem) {
    const std::string path = file_in(folder);
    // O_EXCL makes an existing file a failure, and mode 0600 keeps a password in the new file
    // private.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = "无法创建数据库连接文件 " + path + "（已存在或无权写入）";
        return false;
    }
    const std::string text = "# 青禾班务通：本目录的数据在 PostgreSQL 服务器上（libpq 连接字符串）\n" + conninfo + "\n";
    // A short write or a failed fsync counts as failure; the file is then removed so no
    // half-written string is left to be read.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        problem = "无法写入数据库连接文件 " + path;
    }
    return ok;
}

std::optional<pg::Borrowed> borrow_folder_connection(const std::string& folder, std::string& problem) {
    std::string conninfo;
    if (!read_connection_file(folder, conninfo, problem)) return std::nullopt;
    pg::Borrowed conn = pg::borrow_connection(conninfo);
    // ready() connects and checks the schema's version. On failure the borrowed connection is
    // released on return and its reason becomes the caller's problem.
    if (!conn->ready()) {
        problem = conn->problem();
        return std::nullopt;
    }
    return conn;
}

}  // namespace qinghe
