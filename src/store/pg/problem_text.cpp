/*
 * Turns libpq's error text and the SQLSTATE into a reason in Chinese, then builds the lines a desk
 * is shown. reason_in_words tries the SQLSTATE table first, then message fragments, then broader
 * network words, and falls back to a general failure.
 */
#include "store/pg/problem_text.h"

#include <array>
#include <utility>

namespace qinghe::pg {
namespace {

bool has(std::string_view raw, std::string_view part) { return raw.find(part) != std::string_view::npos; }

std::string with_raw(std::string head, const std::string& raw) {
    // The raw text goes on a second line only when there is one.
    if (!raw.empty()) head += "\n" + raw;
    return head;
}

}  // namespace

std::string reason_in_words(std::string_view raw, std::string_view sqlstate) {
    // By SQLSTATE first: the server's own words may be in another language.
    static const std::array<std::pair<std::string_view, std::string_view>, 9> by_state{{
        {"28P01", "用户名或密码不对"},
        {"28000", "服务器不接受这个用户的登录"},
        {"3D000", "服务器上没有这个数据库"},
        {"53300", "服务器的连接数已满"},
        {"57P01", "服务器已停止或正在重新启动"},
        {"57P02", "服务器已停止或正在重新启动"},
        {"57P03", "服务器正在启动或关闭，暂时不能使用"},
        {"55P03", "要用的记录被其他程序占用，等待超时"},
        {"57014", "操作超过了时间限制"},
    }};
    // An exact match on the code; an empty SQLSTATE matches no entry.
    for (const auto& [state, words] : by_state)
        if (sqlstate == state) return std::string(words);
    // libpq's own messages, which are in English.
    static const std::array<std::pair<std::string_view, std::string_view>, 16> by_text{{
        {"password authentication failed", "用户名或密码不对"},
        {"no password supplied", "没有给出密码（连接文件或 ~/.pgpass 中都没有）"},
        {"timeout expired", "服务器没有回应（连接超时）"},
        {"could not translate host name", "找不到服务器的地址"},
        {"Name or service not known", "找不到服务器的地址"},
        {"Connection refused", "服务器没有运行，或地址、端口不对"},
        {"No such file or directory", "服务器没有运行，或地址不对"},
        {"No route to host", "网络不通，到不了服务器"},
        {"Network is unreachable", "网络不通，到不了服务器"},
        {"root certificate file", "本机没有用来验证服务器证书的根证书（~/.postgresql/root.crt）"},
        {"does not match host name", "服务器的证书不是发给这个地址的"},
        {"certificate", "无法验证服务器的身份（证书）"},
        {"SSL", "与服务器的加密连接失败"},
        {"terminating connection", "服务器已停止或正在重新启动"},
        {"server closed the connection", "连接中断：服务器已停止或网络断开"},
        {"no connection to the server", "连接中断：服务器已停止或网络断开"},
    }};
    // The first fragment found wins, so the narrower certificate texts come before "certificate",
    // and that before "SSL".
    for (const auto& [part, words] : by_text)
        if (has(raw, part)) return std::string(words);
    if (has(raw, "Connection reset") || has(raw, "Connection timed out") || has(raw, "could not receive data") ||
        has(raw, "could not send data"))
        return "连接中断：网络断开或服务器没有回应";
    // Checked after every table entry, so more specific texts take precedence.
    if (has(raw, "does not exist")) return "服务器上没有这个数据库或用户";
    return "连接失败";
}

std::string unreachable_text(const std::string& server, const std::string& raw, std::string_view sqlstate) {
    return with_raw("无法连接数据库服务器 " + server + "：" + reason_in_words(raw, sqlstate), raw);
}

std::string busy_text(const std::string& server, const std::string& raw) {
    return with_raw("数据库服务器 " + server + " 正忙：要用的记录被其他程序占用，请稍后再试", raw);
}

std::string refused_text(const std::string& server, const std::string& raw) {
    // Unlike the other texts, the raw text stays on the same line.
    return "数据库服务器 " + server + " 拒绝了操作：" + raw;
}

bool gave_up_waiting(std::string_view sqlstate) { return sqlstate == "55P03" || sqlstate == "57014"; }

}  // namespace qinghe::pg
