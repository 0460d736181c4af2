// Eight desks of one school, each a process of its own with its own connection, checking
// eight different students in at the same moment, beside one desk checking one student
// in alone: a check-in locks only its student and subject, so the eight should take
// hardly longer than the one. Each desk has checked in once before (a desk's connection
// is made when it opens, not at its first check-in); a round starts when the desks are
// told to go and ends when the last of them has committed. The same rounds of bare
// transactions (bare_ratio) show what eight desks at once cost the machine itself.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pg_server.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/desk_transactions.h"
#include "store/core/stored_text.h"

namespace qinghe {
namespace {

constexpr int kDesks = 8;
constexpr double kGoal = 1.5;

using clock = std::chrono::steady_clock;

struct Student {
    double number = 0;
    std::string name;
    std::string subject;
};

// A desk: a child process that checks its student in on the day it is sent and answers
// with the moment its check-in was committed (steady_clock is the machine's, shared by
// every process), or -1 when it failed.
class Desk {
public:
    Desk(const std::string& folder, const Student& student, int index) {
        int to_desk[2], from_desk[2];
        if (::pipe(to_desk) != 0 || ::pipe(from_desk) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to_desk[1]);
            ::close(from_desk[0]);
            // The other desks' ends: a desk ends when its own pipe is closed, so no
            // other process may hold it open.
            for (const int fd : parents_ends()) ::close(fd);
            serve(folder, student, index, to_desk[0], from_desk[1]);
            ::_exit(0);  // nothing of the parent's (its server, its files) is torn down here
        }
        ::close(to_desk[0]);
        ::close(from_desk[1]);
        send_ = to_desk[1];
        answers_ = from_desk[0];
        parents_ends().push_back(send_);
        parents_ends().push_back(answers_);
    }
    ~Desk() {
        if (pid_ <= 0) return;
        std::erase(parents_ends(), send_);
        std::erase(parents_ends(), answers_);
        ::close(send_);  // the desk ends at the end of its pipe
        ::close(answers_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // A check-in through the store on day `day` (from 0), or with `bare` one bare
    // transaction of the same two changes, as BM_Pg_CheckIn's.
    bool go(int32_t day, bool bare) {
        const int32_t order = bare ? -day - 1 : day;
        return ::write(send_, &order, sizeof order) == sizeof order;
    }
    // The moment of the commit, in nanoseconds of steady_clock; -1 when it failed.
    int64_t done() {
        int64_t at = -1;
        return ::read(answers_, &at, sizeof at) == sizeof at ? at : -1;
    }

private:
    static std::vector<int>& parents_ends() {
        static std::vector<int> ends;
        return ends;
    }
    static void serve(const std::string& folder, const Student& s, int index, int orders, int answers) {
        std::unique_ptr<pg::Connection> bare;
        std::string recharge_id;
        for (int32_t order; ::read(orders, &order, sizeof order) == sizeof order;) {
            const int64_t day = order >= 0 ? order : -static_cast<int64_t>(order) - 1;
            const DateTime when{make_datetime(order >= 0 ? 2400 : 2500, 1, 1, 9).seconds + day * 86400};
            bool ok = false;
            if (order >= 0) {
                const ServerCheckIn r = server_check_in(folder, {s.number, s.name, "男", s.subject, when});
                ok = r.outcome == CheckInOutcome::CheckedIn;
                if (!ok) std::fprintf(stderr, "check-in failed: %s\n", r.problem.c_str());
            } else {
                if (!bare) {
                    std::string conninfo, problem;
                    if (!read_connection_file(folder, conninfo, problem)) return;
                    bare = std::make_unique<pg::Connection>(conninfo);
                    pg::Result r = bare->ready() ? bare->exec("SELECT id FROM qinghe.\"充值\" WHERE abs(\"学号\" - "
                                                              "$1::float8) <= 1e-7 AND \"学科\" = $2 ORDER BY id LIMIT 1",
                                                              {std::to_string(s.number), s.subject})
                                                 : nullptr;
                    if (!r || PQntuples(r.get()) != 1) return;
                    recharge_id = PQgetvalue(r.get(), 0, 0);
                }
                // An id of the desk's own, below every record's, so that the store's next
                // id never meets one: the bare transaction takes no turn for it.
                const std::string id = std::to_string(-1 - index * 10000000LL - day);
                ok = bare->run("BEGIN") &&
                     bare->run("INSERT INTO qinghe.\"打卡\"(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") "
                               "VALUES ($1::int8, false, $2::float8, $3, '男', $4, $5::timestamp)",
                               {id, std::to_string(s.number), s.name, s.subject, stored_datetime_text(when)}) &&
                     bare->run("UPDATE qinghe.\"充值\" SET \"已用\" = \"已用\" + 1 WHERE id = $1::int8", {recharge_id}) &&
                     bare->run("COMMIT");
                if (!ok) std::fprintf(stderr, "bare transaction failed: %s\n", bare->problem().c_str());
            }
            const int64_t at =
                ok ? std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch()).count() : -1;
            if (::write(answers, &at, sizeof at) != sizeof at) return;
        }
    }

    pid_t pid_ = -1;
    int send_ = -1;
    int answers_ = -1;
};

// Eight students who have recharges, each with a subject of theirs.
std::vector<Student> eight_students() {
    std::vector<Student> out;
    pg::Result r = OnServer::get().bare().exec(
        "SELECT \"学号\", \"姓名\", \"学科\" FROM (SELECT DISTINCT ON (\"学号\") \"学号\", \"姓名\", \"学科\" FROM "
        "qinghe.\"充值\" WHERE \"学号\" IS NOT NULL ORDER BY \"学号\", id) s LIMIT " + std::to_string(kDesks));
    if (!r) return out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({std::strtod(PQgetvalue(r.get(), i, 0), nullptr), PQgetvalue(r.get(), i, 1),
                       PQgetvalue(r.get(), i, 2)});
    return out;
}

// One round: the desks go at once; the time until the last has committed, or a
// negative time when one failed.
double round_seconds(std::vector<std::unique_ptr<Desk>>& desks, size_t how_many, int32_t day, bool bare = false) {
    const clock::time_point start = clock::now();
    for (size_t i = 0; i < how_many; ++i)
        if (!desks[i]->go(day, bare)) return -1;
    int64_t last = 0;
    for (size_t i = 0; i < how_many; ++i) {
        const int64_t at = desks[i]->done();
        if (at < 0) return -1;
        last = std::max(last, at);
    }
    return std::chrono::duration<double>(std::chrono::nanoseconds(last) - start.time_since_epoch()).count();
}

void BM_Pg_EightDesksCheckIn(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    const std::vector<Student> students = eight_students();
    if (students.size() != kDesks) return state.SkipWithError("fewer than eight students with recharges");
    pg::drop_idle_connections();  // a desk never shares its parent's connections
    std::vector<std::unique_ptr<Desk>> desks;
    for (const Student& s : students)
        desks.push_back(std::make_unique<Desk>(OnServer::get().desk(), s, static_cast<int>(desks.size())));
    static int32_t day = 0;  // every check-in on a day of its own, across the runs of this function
    // Every desk connects and prepares its statements once, as on opening its window.
    const int32_t first = day++;  // taken before the round: a failed round's days are used too
    if (round_seconds(desks, kDesks, first) < 0 || round_seconds(desks, kDesks, first, true) < 0)
        return state.SkipWithError("a desk's first check-in failed");
    // Beside the check-ins, the same rounds of bare transactions, which wait for nothing
    // at all: what eight desks at once cost on this machine (its cores shared by eight
    // desks and eight server processes), without any lock of the program's.
    double one_s = 0, eight_s = 0, one_bare_s = 0, eight_bare_s = 0;
    for (auto _ : state) {
        const int32_t d = day;
        day += 2;
        const double one = round_seconds(desks, 1, d);
        const double eight = round_seconds(desks, kDesks, d + 1);
        const double one_bare = round_seconds(desks, 1, d, true);
        const double eight_bare = round_seconds(desks, kDesks, d + 1, true);
        if (one < 0 || eight < 0 || one_bare < 0 || eight_bare < 0) return state.SkipWithError("a check-in failed");
        one_s += one;
        eight_s += eight;
        one_bare_s += one_bare;
        eight_bare_s += eight_bare;
        state.SetIterationTime(eight);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["one_desk_ms"] = one_s / n * 1e3;
    state.counters["eight_desks_ms"] = eight_s / n * 1e3;
    state.counters["one_bare_ms"] = one_bare_s / n * 1e3;
    state.counters["eight_bare_ms"] = eight_bare_s / n * 1e3;
    state.counters["bare_ratio"] = eight_bare_s / one_bare_s;
    state.counters["ratio"] = eight_s / one_s;
    state.counters["goal"] = kGoal;
    state.SetLabel(eight_s / one_s <= kGoal ? "meets goal" : "MISSES goal");
}

BENCHMARK(BM_Pg_EightDesksCheckIn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
