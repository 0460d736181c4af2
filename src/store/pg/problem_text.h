#pragma once
// What a desk is told when the server fails it: one line naming the server and the
// reason in words a desk understands, then what the server or libpq said, verbatim,
// for whoever looks after the server.
#include <string>
#include <string_view>

namespace qinghe::pg {

// The reason in words, from libpq's message and the SQLSTATE (empty when libpq itself
// failed): "服务器没有运行，或地址、端口不对", "用户名或密码不对", ...
std::string reason_in_words(std::string_view raw, std::string_view sqlstate);

// "无法连接数据库服务器 <server>：<reason>", then the raw text on a second line: the
// server was not reached, or the connection to it is gone.
std::string unreachable_text(const std::string& server, const std::string& raw, std::string_view sqlstate = {});

// "数据库服务器 <server> 正忙：…": a lock or a statement that waited past its limit,
// still so after the retries.
std::string busy_text(const std::string& server, const std::string& raw);

// "数据库服务器 <server> 拒绝了操作：<raw>": the server answered, and said no.
std::string refused_text(const std::string& server, const std::string& raw);

// Whether the SQLSTATE says the server gave up waiting: for a lock (55P03) or on
// the statement (57014, the statement timeout).
bool gave_up_waiting(std::string_view sqlstate);

}  // namespace qinghe::pg
