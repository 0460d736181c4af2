#include <algorithm>
#include <numeric>
#include <random>

#include "sample_data/sample_names.h"
#include "sample_data/school_plans.h"
#include "store/core/text_forms.h"

namespace qinghe::sample {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kTenYears = 3652;

// One student taking one subject over a stretch of days.
struct Enrolment {
    int student = 0;
    int subject = 0;
    int64_t first_day = 0, last_day = 0;  // day numbers since 1970-01-01
    std::vector<int> hours;               // one entry per recharge, in buying order
    int unused = 0;                       // hours left over at the end
    int64_t span() const { return last_day - first_day + 1; }
    // The most classes that fit between the first day and today: one every third day.
    int most_classes(int64_t today) const { return static_cast<int>((today - first_day) / 3 + 1); }
    int usable(int64_t today) const { return std::min(bought(), most_classes(today)); }
    int bought() const { return std::accumulate(hours.begin(), hours.end(), 0); }
};

class LargeSchoolPlanner {
public:
    LargeSchoolPlanner(DateTime now, const LargeSchoolSize& size, uint64_t seed)
        : now_(now), size_(size), rng_(seed), names_(rng_) {
        today_ = date_part(now).seconds / kDay;
    }

    School plan() {
        school_.subjects = subject_names(static_cast<std::size_t>(std::max(size_.subjects, 1)));
        add_students();
        enrol_students();
        buy_recharges();
        leave_hours_unused();
        for (const Enrolment& e : enrolments_) attend(e);
        auto by_time = [](const auto& a, const auto& b) { return a.time < b.time; };
        std::stable_sort(school_.recharges.begin(), school_.recharges.end(), by_time);
        std::stable_sort(school_.check_ins.begin(), school_.check_ins.end(), by_time);
        return std::move(school_);
    }

private:
    int64_t uniform(int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, std::max(low, high))(rng_);
    }

    // Students joined evenly over ten years and were numbered in the order they joined.
    void add_students() {
        join_day_.resize(static_cast<std::size_t>(size_.students));
        for (auto& day : join_day_) day = uniform(today_ - kTenYears, today_ - 14);
        std::sort(join_day_.begin(), join_day_.end());
        for (int i = 0; i < size_.students; ++i) {
            Student s;
            s.number = 10001 + i;
            s.male = uniform(0, 1) == 1;
            s.name = names_.person_name(s.male);
            s.school = names_.school();
            s.phone = names_.phone();
            s.remark = names_.remark();
            school_.students.push_back(std::move(s));
        }
    }

    // One to four subjects per student, popular subjects more often; each taken for a
    // few months to three years.
    void enrol_students() {
        const int subject_count = static_cast<int>(school_.subjects.size());
        std::vector<double> popularity(static_cast<std::size_t>(subject_count));
        for (int j = 0; j < subject_count; ++j) popularity[static_cast<std::size_t>(j)] = 1.0 / (1.0 + j / 5.0);
        std::discrete_distribution<int> pick_subject(popularity.begin(), popularity.end());
        std::discrete_distribution<int> subjects_per_student({40, 30, 20, 10});
        for (int st = 0; st < size_.students; ++st) {
            const int wanted = std::min(subjects_per_student(rng_) + 1, subject_count);
            std::vector<int> taken;
            while (static_cast<int>(taken.size()) < wanted) {
                const int subject = pick_subject(rng_);
                if (std::find(taken.begin(), taken.end(), subject) == taken.end()) taken.push_back(subject);
            }
            for (int subject : taken) {
                Enrolment e;
                e.student = st;
                e.subject = subject;
                e.first_day = std::min(join_day_[static_cast<std::size_t>(st)] + uniform(0, 30), today_);
                e.last_day = std::min(e.first_day + uniform(60, 1100), today_);
                enrolments_.push_back(std::move(e));
            }
        }
        // Every enrolment buys at least once: with fewer recharges than enrolments,
        // keep as many enrolments as there are recharges.
        std::shuffle(enrolments_.begin(), enrolments_.end(), rng_);
        if (static_cast<int>(enrolments_.size()) > size_.recharges)
            enrolments_.resize(static_cast<std::size_t>(std::max(size_.recharges, 0)));
    }

    // Recharges go to enrolments in proportion to how long they last; hours come in the
    // packages schools sell. There are at least as many hours as check-ins.
    void buy_recharges() {
        if (enrolments_.empty()) return;
        static constexpr int kPackages[] = {5, 10, 20, 30};
        std::discrete_distribution<int> pick_package({20, 60, 15, 5});
        std::vector<double> cumulative_span;
        double total = 0;
        for (const Enrolment& e : enrolments_) cumulative_span.push_back(total += static_cast<double>(e.span()));
        std::uniform_real_distribution<double> position(0, total);
        for (int r = 0; r < size_.recharges; ++r) {
            std::size_t e = static_cast<std::size_t>(r);
            if (e >= enrolments_.size()) {
                e = static_cast<std::size_t>(
                    std::upper_bound(cumulative_span.begin(), cumulative_span.end(), position(rng_)) -
                    cumulative_span.begin());
                e = std::min(e, enrolments_.size() - 1);
            }
            enrolments_[e].hours.push_back(kPackages[pick_package(rng_)]);
        }
        // Too few hours (or a school too young) for the check-ins: bigger packages for
        // enrolments that have room for more classes.
        int64_t usable = 0, room = 0;
        for (const Enrolment& e : enrolments_) {
            usable += e.usable(today_);
            room += e.most_classes(today_);
        }
        check_ins_ = std::clamp<int64_t>(size_.check_ins, 0, room);
        while (usable < check_ins_) {
            auto& e = enrolments_[static_cast<std::size_t>(uniform(0, static_cast<int64_t>(enrolments_.size()) - 1))];
            if (e.bought() >= e.most_classes(today_)) continue;
            const int before = e.usable(today_);
            e.hours[static_cast<std::size_t>(uniform(0, static_cast<int64_t>(e.hours.size()) - 1))] += 10;
            usable += e.usable(today_) - before;
        }
        int64_t bought = 0;
        for (const Enrolment& e : enrolments_) bought += e.bought();
        unused_total_ = bought - check_ins_;
    }

    // Spreads the hours nobody used over the enrolments, mostly within the last
    // recharge, so that exactly the wanted number of check-ins remains.
    void leave_hours_unused() {
        if (enrolments_.empty()) return;
        // Each enrolment leaves at least what does not fit before today.
        auto least_unused = [&](const Enrolment& e) { return e.bought() - e.usable(today_); };
        int64_t unused = 0;
        for (Enrolment& e : enrolments_) {
            e.unused = std::max(least_unused(e), static_cast<int>(uniform(0, e.hours.back())));
            unused += e.unused;
        }
        std::vector<std::size_t> order(enrolments_.size());
        std::iota(order.begin(), order.end(), 0);
        while (unused != unused_total_) {
            std::shuffle(order.begin(), order.end(), rng_);
            for (std::size_t i : order) {
                Enrolment& e = enrolments_[i];
                if (unused < unused_total_ && e.unused < e.bought()) {
                    const int step = static_cast<int>(std::min<int64_t>(
                        uniform(1, std::min(e.bought() - e.unused, 10)), unused_total_ - unused));
                    e.unused += step;
                    unused += step;
                } else if (unused > unused_total_ && e.unused > least_unused(e)) {
                    const int step = static_cast<int>(std::min<int64_t>(
                        uniform(1, std::min(e.unused - least_unused(e), 10)), unused - unused_total_));
                    e.unused -= step;
                    unused -= step;
                }
                if (unused == unused_total_) break;
            }
        }
    }

    // Weekly classes from the first day (closer together when the hours would not
    // fit before today); each recharge is bought shortly before the class that first
    // uses it, or after the last class when it was never used.
    void attend(const Enrolment& e) {
        const int classes = e.bought() - e.unused;
        const int64_t slot = kClassSlots[static_cast<std::size_t>(e.subject) % std::size(kClassSlots)];
        const int64_t available_days = today_ - e.first_day + 1;
        const bool weekly = e.first_day + 7 * int64_t{classes} <= today_;
        std::vector<DateTime> times;
        int64_t previous_day = -1, same_day = 0;
        for (int i = 0; i < classes; ++i) {
            const int64_t day = weekly ? e.first_day + 7 * int64_t{i} : e.first_day + i * available_days / classes;
            same_day = day == previous_day ? same_day + 1 : 0;
            previous_day = day;
            int64_t t = day * kDay + slot + same_day * 5400 + uniform(-600, 300);
            t = std::min(t, day * kDay + kDay - 1);
            t = std::clamp(t, day * kDay, std::max(day * kDay, now_.seconds - uniform(60, 3600)));
            times.push_back(DateTime{t});
        }
        // Today's classes are moved before `now`, which can reorder them.
        std::sort(times.begin(), times.end());
        for (DateTime t : times) school_.check_ins.push_back({e.student, e.subject, t});
        int before = 0;
        for (int hours : e.hours) {
            int64_t t;
            if (before < classes) {
                t = times[static_cast<std::size_t>(before)].seconds - uniform(120, 3600);
            } else {
                const int64_t after = classes > 0 ? times.back().seconds : e.first_day * kDay + 9 * 3600;
                t = std::min(after + uniform(3600, 14 * kDay), now_.seconds);
            }
            const int used = std::clamp(classes - before, 0, hours);
            school_.recharges.push_back({e.student, e.subject, DateTime{t}, hours, used});
            before += hours;
        }
    }

    static constexpr int64_t kClassSlots[] = {8 * 3600,  9 * 3600 + 1800, 10 * 3600, 14 * 3600,
                                              15 * 3600 + 1800, 16 * 3600, 18 * 3600, 19 * 3600};

    DateTime now_;
    LargeSchoolSize size_;
    std::mt19937_64 rng_;
    SampleNames names_;
    int64_t today_ = 0;
    std::vector<int64_t> join_day_;
    std::vector<Enrolment> enrolments_;
    int64_t check_ins_ = 0;  // the wanted number, when the school has room for them
    int64_t unused_total_ = 0;
    School school_;
};

}  // namespace

School plan_large_school(DateTime now, const LargeSchoolSize& size, uint64_t seed) {
    return LargeSchoolPlanner(now, size, seed).plan();
}

}  // namespace qinghe::sample
