// What a desk makes of its server before trusting it: a server reached over TCP is
// verified against its certificate unless the string says otherwise, and a desk whose
// clock is far from the server's is warned; the desks' connection string names their
// own role.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <ctime>
#include <string>

#include "store/pg/connection.h"
#include "store/pg/connection_file.h"

namespace qinghe {
namespace {

TEST(VerifiedServer, ATcpHostWithoutAnSslModeIsVerifiedAndEverythingElseIsKept) {
    struct Case {
        std::string given;
        std::string written;
    };
    const Case cases[] = {
        {"host=192.168.1.10 dbname=qinghe user=qinghe", "host=192.168.1.10 dbname=qinghe user=qinghe sslmode=verify-full"},
        {"hostaddr=10.0.0.5 dbname=qinghe", "hostaddr=10.0.0.5 dbname=qinghe sslmode=verify-full"},
        {"postgresql://desk@server.school.lan/qinghe", "postgresql://desk@server.school.lan/qinghe?sslmode=verify-full"},
        {"postgresql://server.school.lan/qinghe?connect_timeout=3",
         "postgresql://server.school.lan/qinghe?connect_timeout=3&sslmode=verify-full"},
        // The school's own choice stays.
        {"host=server dbname=qinghe sslmode=require", "host=server dbname=qinghe sslmode=require"},
        // A socket folder is this machine: nothing to verify.
        {"host=/var/run/postgresql dbname=qinghe", "host=/var/run/postgresql dbname=qinghe"},
        {"dbname=qinghe", "dbname=qinghe"},
        // Not a connection string: left for the connect to refuse.
        {"host=", "host="},
        {"dbname='unclosed", "dbname='unclosed"},
    };
    for (const Case& c : cases) EXPECT_EQ(with_verified_server(c.given), c.written) << c.given;
}

// The connection string's settings as libpq reads them: keyword -> value.
std::map<std::string, std::string> settings_of(const std::string& conninfo) {
    std::map<std::string, std::string> out;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
    for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o)
        if (o->val != nullptr) out[o->keyword] = o->val;
    PQconninfoFree(options);
    return out;
}

TEST(DeskRole, TheDesksStringNamesTheirRoleAndKeepsTheServerButNotTheOwnersPassword) {
    struct Case {
        std::string owners;
        std::string role;
        std::map<std::string, std::string> desks;
    };
    const Case cases[] = {
        {"host=db.school.lan dbname=qinghe user=qinghe_admin password=secret sslmode=verify-full", "qinghe",
         {{"host", "db.school.lan"}, {"dbname", "qinghe"}, {"user", "qinghe"}, {"sslmode", "verify-full"}}},
        // A URI, values that need quotes, a role that needs them.
        {"postgresql://admin:pw@db:5433/qinghe?connect_timeout=3&application_name=a%20b", "前台 'x'",
         {{"host", "db"}, {"port", "5433"}, {"dbname", "qinghe"}, {"connect_timeout", "3"},
          {"application_name", "a b"}, {"user", "前台 'x'"}}},
        {"host=/var/run/postgresql dbname='my school' passfile='/etc/q\\\\pass'", "desk",
         {{"host", "/var/run/postgresql"}, {"dbname", "my school"}, {"passfile", "/etc/q\\pass"}, {"user", "desk"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(settings_of(with_desk_role(c.owners, c.role)), c.desks) << c.owners;
    // Not a connection string: left for the connect to refuse.
    EXPECT_EQ(with_desk_role("dbname='unclosed", "desk"), "dbname='unclosed");
}

// A desk's clock a minute or more away from the server's is warned of, with both times.
TEST(ClockSkew, MoreThanAMinuteApartIsWarnedOfNamingBothTimes) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    const double server = 1709251200;  // 2024-03-01 08:00:00 in Shanghai
    EXPECT_EQ(pg::clock_skew_warning("db:5432", server, server + 60), std::nullopt);
    EXPECT_EQ(pg::clock_skew_warning("db:5432", server, server - 59.5), std::nullopt);
    EXPECT_EQ(pg::clock_skew_warning("db:5432", server, server + 61),
              "本机的时间（2024-03-01 08:01:01）与数据库服务器 db:5432 的时间（2024-03-01 08:00:00）相差 61 秒。"
              "请校准本机的时钟：否则午夜前后的打卡可能算错日期。");
    const auto behind = pg::clock_skew_warning("db:5432", server, server - 3600);
    ASSERT_TRUE(behind.has_value());
    EXPECT_NE(behind->find("（2024-03-01 07:00:00）"), std::string::npos) << *behind;
    EXPECT_NE(behind->find("相差 3600 秒"), std::string::npos) << *behind;
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace qinghe
