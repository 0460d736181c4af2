#pragma once
// A connection to the PostgreSQL server that keeps a school's records, over libpq.
// Every statement is run with text parameters and text results; failures are
// boolean results with the server's reason kept, nothing throws.
#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/stored_fields.h"

namespace qinghe::pg {

// How long a connect may take before it fails, in seconds (libpq's text form), unless
// the connection string says otherwise.
inline constexpr const char* kConnectTimeoutSeconds = "5";

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A text parameter; nullopt is SQL NULL.
using Param = std::optional<std::string>;

// Appends one field of a COPY line in text form: \N for NULL, the text with \, tab,
// newline and CR escaped.
void append_copy_field(std::string& line, const Param& p);

class Connection {
public:
    explicit Connection(std::string conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects (again, after a lost connection or one the server ended while it was
    // kept) and checks the schema's version; true when the connection is ready.
    // Called before every action. The first statement after it that finds the kept
    // connection dead is sent once more on a new one when that is safe (a read, or
    // the start of a transaction): a restarted server costs an idle desk nothing.
    bool ready();
    bool broken() const;

    // Runs one statement; null on failure (the reason in problem()).
    Result exec(std::string_view sql, const std::vector<Param>& params = {});
    // Runs one statement that returns no rows; false on failure.
    bool run(std::string_view sql, const std::vector<Param>& params = {});
    // exec for a statement run often: prepared once per connection.
    Result exec_cached(const std::string& sql, const std::vector<Param>& params);

    // Sends the statements together and waits once for all their results (libpq's
    // pipeline mode); empty when any of them failed. With `prepared`, the statements
    // that take parameters are prepared once per connection, as exec_cached does: the
    // server then stops planning them anew once a generic plan is as good.
    std::vector<Result> exec_together(const std::vector<std::pair<std::string, std::vector<Param>>>& statements,
                                      bool prepared = false);

    // A statement sent without waiting for its result (a read's next page, the end of
    // a read transaction): a ticket for take_ahead, 0 when it could not be sent. Every
    // other statement first waits for it and drops its result.
    uint64_t send_ahead(const std::string& sql);
    // Whether the statement of that ticket is still waiting to be taken.
    bool holds_ahead(uint64_t ticket) const { return ticket != 0 && ahead_ == ticket; }
    // Its result; null when it failed or was dropped.
    Result take_ahead(uint64_t ticket);

    bool in_transaction();
    // Outside a transaction, or will be once the COMMIT sent ahead is done: free to
    // be kept for the next open without waiting for that COMMIT.
    bool free_of_transaction();
    // The SQLSTATE of the last failure ("40001", "23505", ...), empty when none.
    const std::string& sqlstate() const { return sqlstate_; }
    // Why the last action failed, naming the server: what the user is shown.
    const std::string& problem() const { return problem_; }
    // "host:port" (or the socket folder) of the server.
    std::string server_name() const;
    const std::string& conninfo() const { return conninfo_; }
    // The libpq connection, for what the statements above do not cover (COPY).
    PGconn* raw() const { return conn_; }

    // Counts the connects: what lives in a session (cursors) is gone when it changes.
    uint64_t generation() const { return generation_; }
    // The field lists of the tables opened on this session; a school's tables never
    // change while it runs, so each is read once per connect.
    std::map<std::string, std::vector<StoredField>, std::less<>> field_lists;

    // Whether the schema's version is checked on connecting; only qinghe-init, which
    // creates the schema, connects without.
    bool check_version = true;

private:
    bool connect();
    bool said_goodbye();
    void await_result();
    PGresult* take_results();
    // Whether the statement that just failed may go again, on a new connection made here.
    bool may_send_again(std::string_view sql);
    Result exec_cached_once(const std::string& sql, const std::vector<Param>& params);
    std::vector<Result> exec_together_once(const std::vector<std::pair<std::string, std::vector<Param>>>& statements,
                                           bool prepared);
    // Compares the desk's clock with the server's once per connect.
    void warn_of_clock_skew();
    void fail_unreachable(const std::string& raw);
    Result checked(PGresult* r);
    // Waits for a statement sent ahead and drops its result.
    void settle();
    void drain_pipeline();

    std::string conninfo_;
    PGconn* conn_ = nullptr;
    bool lost_ = false;
    bool untested_ = false;
    bool cancelled_ = false;  // the desk asked the server to cancel the running statement  // kept from before, and nothing sent on it since ready()
    uint64_t generation_ = 0;  // the server went away: connect again before the next statement
    std::map<std::string, std::string, std::less<>> prepared_;  // SQL -> name of its prepared statement
    uint64_t prepared_names_ = 0;  // names are never used twice on one connection
    uint64_t ahead_ = 0;    // ticket of the statement sent ahead, 0 when none
    bool ahead_commits_ = false;  // ... and it is a COMMIT
    uint64_t tickets_ = 0;
    std::string problem_;
    std::string sqlstate_;
};

// Two desks whose clocks disagree around midnight could each check a student in for
// "today". More than this many seconds between a desk's clock and its server's is
// worth a warning.
inline constexpr double kClockSkewWarnedSeconds = 60;

// The warning for a desk whose clock is that far from the server's, naming both
// times (seconds since the epoch, shown in the desk's time zone); nothing when they agree.
std::optional<std::string> clock_skew_warning(const std::string& server, double server_epoch, double desk_epoch);

// Connections of the process, kept for the next open of the same server: a school's
// windows open and close record files all the time.
using Borrowed = std::unique_ptr<Connection, std::function<void(Connection*)>>;
Borrowed borrow_connection(const std::string& conninfo);

// Closes the kept connections (of every server); the next open connects anew.
void drop_idle_connections();

// SQL identifier in double quotes.
std::string quote_identifier(std::string_view name);

}  // namespace qinghe::pg
