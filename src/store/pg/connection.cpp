#include "store/pg/connection.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include <poll.h>

#include "store/core/server_problems.h"
#include "store/pg/problem_text.h"
#include "store/pg/schema.h"

namespace qinghe::pg {
namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

struct Pool {
    std::mutex mutex;
    std::map<std::string, std::vector<std::unique_ptr<Connection>>> idle;
};

Pool& pool() {
    static Pool* p = new Pool;  // outlives every RecordStore, also static ones
    return *p;
}

// How often a statement's wait looks at the hook: often enough for Esc to feel at once.
constexpr int kWaitSliceMs = 40;

constexpr size_t kIdlePerServer = 8;

// Statements that change nothing when they run twice, or that open a transaction
// which a lost connection rolls back: the ones tried again on a new connection when a
// kept connection turns out dead at the first statement.
bool safe_to_send_again(std::string_view sql) {
    for (const std::string_view start : {"BEGIN", "SELECT", "SET ", "SHOW "})
        if (sql.starts_with(start)) return sql.find("COMMIT") == std::string_view::npos;
    return false;
}

}  // namespace

std::string quote_identifier(std::string_view name) {
    std::string q = "\"";
    for (const char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

Connection::Connection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

// Waits until the next result can be taken without blocking, telling the installed
// hook how long it has waited; when the hook says stop, the server is asked to cancel
// the statement, whose result then comes as a failure.
void Connection::await_result() {
    const ServerWait& wait = server_wait();
    if (!wait.waiting || conn_ == nullptr) return;
    const auto start = std::chrono::steady_clock::now();
    bool asked_to_cancel = false, told = false;
    while (PQisBusy(conn_)) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        ::poll(&p, 1, kWaitSliceMs);
        if (PQconsumeInput(conn_) == 0) break;  // the failure is the result's
        if (!PQisBusy(conn_)) break;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        told = true;
        if (!wait.waiting(waited) && !asked_to_cancel) {
            asked_to_cancel = true;
            cancelled_ = true;
            if (PGcancel* cancel = PQgetCancel(conn_)) {
                char why[256];
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
        }
    }
    if (told && wait.ended) wait.ended();
}

// PQexec's result from the asynchronous calls, so that the wait is ours: the last
// result, or the first that failed.
PGresult* Connection::take_results() {
    PGresult* kept = nullptr;
    for (;;) {
        await_result();
        PGresult* r = PQgetResult(conn_);
        if (r == nullptr) break;
        const ExecStatusType st = PQresultStatus(r);
        const bool failed = st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY;
        if (kept != nullptr && !failed &&
            (PQresultStatus(kept) != PGRES_COMMAND_OK && PQresultStatus(kept) != PGRES_TUPLES_OK)) {
            PQclear(r);  // the failure stays the answer
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    return kept;
}

Connection::~Connection() {
    if (conn_ != nullptr) PQfinish(conn_);
}

bool Connection::broken() const { return lost_ || conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK; }

std::string Connection::server_name() const {
    std::string host, port;
    if (conn_ != nullptr) {
        host = PQhost(conn_) ? PQhost(conn_) : "";
        port = PQport(conn_) ? PQport(conn_) : "";
    }
    if (host.empty()) host = "localhost";
    return port.empty() ? host : host + ":" + port;
}

void Connection::fail_unreachable(const std::string& raw) { problem_ = unreachable_text(server_name(), raw, sqlstate_); }

bool Connection::connect() {
    if (conn_ != nullptr) PQfinish(conn_);
    ahead_ = 0;
    prepared_.clear();
    field_lists.clear();
    ++generation_;
    lost_ = false;
    // A desk is never frozen for long by a server that does not answer: a limit on
    // the connect, keepalives that notice a silent peer, and a limit on unacknowledged
    // sends. They come first, so that the connection string's own settings win.
    static const char* const keywords[] = {"connect_timeout", "keepalives",          "keepalives_idle",
                                           "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                                           "dbname",          nullptr};
    const char* const values[] = {kConnectTimeoutSeconds, "1", "10", "5", "3", "15000", conninfo_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, /*expand_dbname=*/1);
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        fail_unreachable(trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory"));
        return false;
    }
    // The server's notices (a shutdown announced, say) are not the user's business;
    // the failure that follows is reported.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Date-times in ISO form, numbers in their shortest exact form, every commit
    // durable before it is acknowledged.
    PGresult* r = PQexec(conn_,
                         "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'; "
                         "SET extra_float_digits = 1; SET synchronous_commit = on; "
                         "SET lock_timeout = '5s'; SET statement_timeout = '30s'; "
                         "SET client_min_messages = warning; "
                         // A cursor is planned as the whole query: it is read to its end.
                         "SET cursor_tuple_fraction = 1.0; "
                         // A search is planned for its own values every time. After five
                         // runs the server would otherwise switch a prepared search to a
                         // plan for any values, whose guess at a date range's or a
                         // name's rows can pick a much slower plan than the bare query
                         // gets, and which plan that is differs from run to run. The
                         // check-in, whose statements narrow to one student whatever the
                         // values, asks for the plan for any values itself.
                         "SET plan_cache_mode = force_custom_plan; "
                         // The server's allocator (glibc's) hands a statement's memory back
                         // to the system once more than twice its largest freed block is
                         // free, so a cold session pays again for every page of every sort
                         // of a few thousand rows, at each search: on a virtual machine up
                         // to twice the search's time. One large block, freed, raises that
                         // bound for the session's life; the pages it touched are returned.
                         "SELECT length(repeat(repeat('x', 1024), 4096))");
    const bool set = r != nullptr && PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    if (!set) {
        problem_ = refused_text(server_name(), trimmed(PQerrorMessage(conn_)));
        return false;
    }
    warn_of_clock_skew();
    if (check_version) {
        // The session holds the schema's lock shared until it ends: the schema cannot
        // change under it, and the version read once below holds for every transaction.
        std::string why;
        if (!hold_schema_shared(*this, why) || !schema_is_current(*this, why)) {
            problem_ = "数据库服务器 " + server_name() + " 上" + why;
            PQfinish(conn_);
            conn_ = nullptr;
            return false;
        }
    }
    return true;
}

void Connection::warn_of_clock_skew() {
    PGresult* r = PQexec(conn_, "SELECT extract(epoch FROM clock_timestamp())::float8");
    if (r != nullptr && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        const double server = std::strtod(PQgetvalue(r, 0, 0), nullptr);
        const double desk =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        if (const auto warning = clock_skew_warning(server_name(), server, desk)) present_server_problem(*warning);
    }
    PQclear(r);
}

std::optional<std::string> clock_skew_warning(const std::string& server, double server_epoch, double desk_epoch) {
    const double apart = server_epoch - desk_epoch;
    if (std::fabs(apart) <= kClockSkewWarnedSeconds) return std::nullopt;
    const auto shown = [](double epoch) {
        const std::time_t t = static_cast<std::time_t>(std::floor(epoch));
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    return "本机的时间（" + shown(desk_epoch) + "）与数据库服务器 " + server + " 的时间（" + shown(server_epoch) +
           "）相差 " + std::to_string(static_cast<long long>(std::llround(std::fabs(apart)))) +
           " 秒。请校准本机的时钟：否则午夜前后的打卡可能算错日期。";
}

bool Connection::ready() {
    problem_.clear();
    sqlstate_.clear();
    cancelled_ = false;
    if (!broken() && !said_goodbye()) {
        untested_ = true;
        return true;
    }
    untested_ = false;
    // A connection that is gone is made again without a word; when that fails, the
    // action that asked says so, once.
    return connect();
}

// Between actions nothing is asked of the server, so anything it sent meanwhile is
// its goodbye: a shutdown or restart, a session ended by an administrator. libpq
// notices that only at the next statement; a look at the socket, without a round
// trip, notices it now.
bool Connection::said_goodbye() {
    if (ahead_ != 0 || PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
    pollfd p{PQsocket(conn_), POLLIN, 0};
    if (::poll(&p, 1, 0) == 0) return false;
    lost_ = true;
    return true;
}

bool Connection::may_send_again(std::string_view sql) {
    const bool again = untested_ && lost_ && safe_to_send_again(sql);
    untested_ = false;
    if (!again) return false;
    // When the new connection fails too, its reason is the one shown.
    sqlstate_.clear();
    return connect();
}

Result Connection::checked(PGresult* r) {
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    sqlstate_ = state ? state : "";
    const std::string reason = trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    PQclear(r);
    // A failure without an SQLSTATE comes from libpq itself: the connection is gone,
    // as it is when the server says it is shutting down or has lost the session.
    if (sqlstate_.empty() || sqlstate_.starts_with("08") || sqlstate_.starts_with("57P")) lost_ = true;
    if (broken()) {
        fail_unreachable(reason.empty() ? trimmed(PQerrorMessage(conn_)) : reason);
    } else if (cancelled_ && sqlstate_ == "57014") {
        problem_ = "在数据库服务器 " + server_name() + " 上的查询已取消（按了 Esc）";
    } else if (gave_up_waiting(sqlstate_)) {
        problem_ = busy_text(server_name(), reason);
    } else {
        problem_ = refused_text(server_name(), reason);
    }
    return nullptr;
}

void Connection::settle() {
    if (ahead_ == 0) return;
    ahead_ = 0;
    if (conn_ == nullptr) return;
    // A failure shows again at the next statement, which is the one to report it.
    if (ahead_commits_) {
        drain_pipeline();
    } else {
        while (PGresult* r = PQgetResult(conn_)) PQclear(r);
    }
    if (PQstatus(conn_) != CONNECTION_OK) lost_ = true;
}

// The COMMIT sent ahead went in pipeline mode: its results up to its sync, and then
// the connection is out of pipeline mode again.
void Connection::drain_pipeline() {
    ahead_commits_ = false;
    for (int nulls = 0; nulls < 2 && PQstatus(conn_) == CONNECTION_OK;) {
        PGresult* r = PQgetResult(conn_);
        if (r == nullptr) {
            ++nulls;  // after the COMMIT's result; a second one means nothing more comes
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    PQexitPipelineMode(conn_);
}

uint64_t Connection::send_ahead(const std::string& sql) {
    settle();
    if (conn_ == nullptr || broken()) return 0;
    if (sql == "COMMIT") {
        // In pipeline mode, so that the statements of the next read can follow it at
        // once instead of waiting for its answer (exec_together).
        if (PQenterPipelineMode(conn_) != 1) return 0;
        if (PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1 ||
            PQpipelineSync(conn_) != 1) {
            ahead_commits_ = true;
            drain_pipeline();
            return 0;
        }
        ahead_commits_ = true;
    } else if (PQsendQuery(conn_, sql.c_str()) != 1) {
        return 0;
    }
    ahead_ = ++tickets_;
    return ahead_;
}

Result Connection::take_ahead(uint64_t ticket) {
    if (!holds_ahead(ticket)) return nullptr;
    ahead_ = 0;
    await_result();
    PGresult* first = PQgetResult(conn_);
    while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
    return checked(first);
}

Result Connection::exec(std::string_view sql, const std::vector<Param>& params) {
    settle();
    if (conn_ == nullptr) return nullptr;
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
    const std::string text(sql);
    const auto send = [&] {
        if (PQsendQueryParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr,
                              nullptr, 0) != 1)
            return checked(nullptr);
        return checked(take_results());
    };
    Result r = send();
    if (!r && may_send_again(sql)) r = send();
    untested_ = false;
    return r;
}

bool Connection::run(std::string_view sql, const std::vector<Param>& params) {
    return exec(sql, params) != nullptr;
}

Result Connection::exec_cached(const std::string& sql, const std::vector<Param>& params) {
    Result r = exec_cached_once(sql, params);
    if (!r && may_send_again(sql)) r = exec_cached_once(sql, params);
    untested_ = false;
    return r;
}

Result Connection::exec_cached_once(const std::string& sql, const std::vector<Param>& params) {
    settle();
    if (conn_ == nullptr) return nullptr;
    auto [known, fresh] = prepared_.try_emplace(sql);
    if (fresh) {
        known->second = "q" + std::to_string(prepared_names_++);
        const bool sent = PQsendPrepare(conn_, known->second.c_str(), sql.c_str(), static_cast<int>(params.size()),
                                        nullptr) == 1;
        if (!checked(sent ? take_results() : nullptr)) {
            prepared_.erase(known);
            return nullptr;
        }
    }
    const std::string& name = known->second;
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
    if (PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr, nullptr,
                            0) != 1)
        return checked(nullptr);
    return checked(take_results());
}

std::vector<Result> Connection::exec_together(
    const std::vector<std::pair<std::string, std::vector<Param>>>& statements, bool prepared) {
    std::vector<Result> results = exec_together_once(statements, prepared);
    if (results.empty() && !statements.empty()) {
        bool safe = statements.front().first.starts_with("BEGIN");
        for (const auto& statement : statements) safe = safe && statement.first != "COMMIT";
        if (may_send_again(safe ? statements.front().first : std::string_view())) {
            results = exec_together_once(statements, prepared);
        }
    }
    untested_ = false;
    return results;
}

std::vector<Result> Connection::exec_together_once(
    const std::vector<std::pair<std::string, std::vector<Param>>>& statements, bool prepared) {
    // Behind a COMMIT sent ahead (still in pipeline mode) the statements go at once;
    // its answer is taken first.
    const bool behind_commit = ahead_ != 0 && ahead_commits_ && conn_ != nullptr;
    if (!behind_commit) settle();
    std::vector<Result> results;
    if (conn_ == nullptr || PQenterPipelineMode(conn_) != 1) return results;
    bool sent = true;
    // The statements whose Prepare goes first in this pipeline (its result comes first).
    std::vector<bool> preparing(statements.size(), false);
    for (size_t i = 0; i < statements.size(); ++i) {
        const auto& [sql, params] = statements[i];
        std::vector<const char*> values;
        for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
        const int n = static_cast<int>(params.size());
        if (prepared && n > 0) {
            auto [known, fresh] = prepared_.try_emplace(sql);
            if (fresh) {
                known->second = "q" + std::to_string(prepared_names_++);
                preparing[i] = true;
                sent = sent && PQsendPrepare(conn_, known->second.c_str(), sql.c_str(), n, nullptr) == 1;
            }
            sent = sent && PQsendQueryPrepared(conn_, known->second.c_str(), n, values.data(), nullptr, nullptr, 0) == 1;
        } else {
            sent = sent && PQsendQueryParams(conn_, sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0) == 1;
        }
    }
    sent = sent && PQpipelineSync(conn_) == 1;
    if (behind_commit) {
        ahead_ = 0;
        ahead_commits_ = false;
        // The COMMIT's result and its sync; the pipeline stays on for ours.
        while (PGresult* r = PQgetResult(conn_)) PQclear(r);
        for (;;) {
            PGresult* r = PQgetResult(conn_);
            if (r == nullptr) break;  // the connection is gone: ours fail below
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
    }
    bool ok = sent;
    PGresult* failed = nullptr;
    // Every statement's result, each followed by a null; then the sync.
    for (size_t i = 0; sent && i < statements.size(); ++i) {
        if (preparing[i]) {
            await_result();
            PGresult* r = PQgetResult(conn_);
            if (r == nullptr) {
                ok = sent = false;
                break;
            }
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                if (failed == nullptr && PQresultStatus(r) != PGRES_PIPELINE_ABORTED) failed = r;
                else PQclear(r);
                ok = false;
            } else {
                PQclear(r);
            }
            while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
        }
        await_result();
        PGresult* r = PQgetResult(conn_);
        if (r == nullptr) {
            ok = sent = false;
            break;
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
            results.emplace_back(r);
        } else {
            if (failed == nullptr && st != PGRES_PIPELINE_ABORTED) failed = r;
            else PQclear(r);
            ok = false;
        }
        while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
    }
    if (sent) {
        while (PGresult* r = PQgetResult(conn_)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
    }
    PQexitPipelineMode(conn_);
    if (!ok) {
        // A statement prepared here may not be there: it is prepared again, under a
        // name of its own, the next time.
        for (size_t i = 0; i < statements.size(); ++i)
            if (preparing[i]) prepared_.erase(statements[i].first);
        results.clear();
        checked(failed);  // the reason, and whether the connection is lost
    }
    return results;
}

bool Connection::in_transaction() {
    settle();
    return conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

bool Connection::free_of_transaction() {
    // A COMMIT ends the transaction also when it fails.
    if (ahead_ != 0 && ahead_commits_) return true;
    return !in_transaction();
}

void drop_idle_connections() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.idle.clear();
}

Borrowed borrow_connection(const std::string& conninfo) {
    std::unique_ptr<Connection> c;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        auto& idle = p.idle[conninfo];
        if (!idle.empty()) {
            c = std::move(idle.back());
            idle.pop_back();
        }
    }
    if (!c) c = std::make_unique<Connection>(conninfo);
    return {c.release(), [](Connection* conn) {
                std::unique_ptr<Connection> owned(conn);
                if (owned->broken() || !owned->free_of_transaction()) return;
                Pool& p = pool();
                std::lock_guard lock(p.mutex);
                auto& idle = p.idle[owned->conninfo()];
                if (idle.size() < kIdlePerServer) idle.push_back(std::move(owned));
            }};
}

void append_copy_field(std::string& line, const Param& p) {
    if (!p) {
        line += "\\N";
        return;
    }
    for (const char c : *p) {
        switch (c) {
            case '\\': line += "\\\\"; break;
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            default: line += c;
        }
    }
}

}  // namespace qinghe::pg
