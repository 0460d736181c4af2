// What a desk reads when its server fails it: libpq's and the server's real messages
// turned into the reason in words, under one heading naming the server.
#include <gtest/gtest.h>

#include <string>

#include "store/pg/problem_text.h"

namespace qinghe::pg {
namespace {

// Each case pairs a raw message and its SQLSTATE with the exact reason reason_in_words must
// return, so a changed wording in either table shows here.
TEST(ProblemText, RealMessagesGetTheirReasonInWords) {
    // The sqlstate is empty where the expected reason has to come from the raw text alone.
    struct Case {
        const char* raw;
        const char* sqlstate;
        const char* words;
    };
    // The socket case expects no mention of a port, unlike the refused TCP case; the translated
    // message carries 28P01, so it is matched though its text is Chinese; unknown text gives the
    // general 连接失败.
    const Case cases[] = {
        {"connection to server at \"192.168.1.10\", port 5432 failed: Connection refused\n\tIs the server running "
         "on that host and accepting TCP/IP connections?",
         "", "服务器没有运行，或地址、端口不对"},
        {"connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: No such file or directory", "",
         "服务器没有运行，或地址不对"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: timeout expired", "", "服务器没有回应（连接超时）"},
        {"could not translate host name \"db.school.lan\" to address: Name or service not known", "",
         "找不到服务器的地址"},
        {"connection to server at \"db\" (10.0.0.9), port 5432 failed: FATAL:  password authentication failed for "
         "user \"qinghe\"",
         "", "用户名或密码不对"},
        // The server's own words may be translated: the SQLSTATE decides.
        {"致命错误:  用户 \"qinghe\" Password 认证失败", "28P01", "用户名或密码不对"},
        {"FATAL:  terminating connection due to administrator command", "57P01", "服务器已停止或正在重新启动"},
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally", "",
         "连接中断：服务器已停止或网络断开"},
        {"connection to server at \"db\" (10.0.0.9), port 5432 failed: root certificate file "
         "\"/home/desk/.postgresql/root.crt\" does not exist",
         "", "本机没有用来验证服务器证书的根证书（~/.postgresql/root.crt）"},
        {"connection to server at \"db\" (10.0.0.9), port 5432 failed: SSL error: certificate verify failed", "",
         "无法验证服务器的身份（证书）"},
        {"connection to server at \"db\" (10.0.0.9), port 5432 failed: server certificate for \"localhost\" "
         "does not match host name \"db\"",
         "", "服务器的证书不是发给这个地址的"},
        {"ERROR:  canceling statement due to lock timeout", "55P03", "要用的记录被其他程序占用，等待超时"},
        {"something nobody has seen", "", "连接失败"},
    };
    // The raw message goes out with a failure so the case that failed can be told apart.
    for (const Case& c : cases) EXPECT_EQ(reason_in_words(c.raw, c.sqlstate), c.words) << c.raw;
}

// The heading joins server and reason with a full-width colon; the raw text follows after a
// newline, unchanged.
TEST(ProblemText, TheHeadingNamesTheServerAndTheRawTextFollowsOnItsOwnLine) {
    // With timeout expired, the reason matches what reason_in_words gives for the timeout message
    // above.
    EXPECT_EQ(unreachable_text("db:5432", "timeout expired"), "无法连接数据库服务器 db:5432：服务器没有回应（连接超时）\ntimeout expired");
    // The expected reason ends in 请稍后再试, not the 等待超时 that reason_in_words gives for this same
    // lock-timeout message.
    EXPECT_EQ(busy_text("db:5432", "ERROR:  canceling statement due to lock timeout"),
              "数据库服务器 db:5432 正忙：要用的记录被其他程序占用，请稍后再试\nERROR:  canceling statement due to lock timeout");
}

}  // namespace
}  // namespace qinghe::pg
