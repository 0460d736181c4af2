#include <algorithm>
#include <random>

#include "sample_data/school_plans.h"
#include "store/core/text_forms.h"

namespace qinghe::sample {
namespace {

constexpr int64_t kDay = 86400;

struct Lesson {
    const char* subject;
    int days_ago[3];  // the days of the last week it met, 0 for today, -1 unused
    int hour, minute;
};
constexpr Lesson kLessons[] = {
    {"一年级英语", {0, 3, 5}, 16, 30},
    {"三年级数学期末冲刺班", {1, 4, -1}, 18, 0},
    {"二年级语文", {0, 2, 6}, 15, 0},
    {"四年级奥数提高班", {2, 5, -1}, 19, 0},
    {"少儿书法", {0, 6, -1}, 9, 30},
};

struct StudentRow {
    int32_t number;
    const char* name;
    bool male;
    const char* school;
    const char* phone;
    const char* remark;
};
constexpr StudentRow kStudents[] = {
    {10001, "王梓涵", false, "实验小学", "13812345678", ""},
    {10002, "李浩宇", true, "青禾路小学", "13987654321", "家长接送"},
    {10003, "张欣怡", false, "实验小学", "15022331144", ""},
    {10004, "刘子轩", true, "育才小学", "18655667788", ""},
    {10005, "陈思彤", false, "第一实验小学", "13700112233", "对花生过敏"},
    {10006, "杨博文", true, "青禾路小学", "15866778899", ""},
    {10007, "赵雨萱", false, "光明小学", "13533445566", ""},
    {10008, "黄俊杰", true, "实验小学", "18923456781", "老生推荐"},
    {10009, "周诗琪", false, "育才小学", "13698765432", ""},
    {10010, "吴睿泽", true, "东风小学", "17712341234", ""},
    {10011, "徐佳悦", false, "青禾路小学", "15199887766", "周末班"},
    {10012, "孙皓然", true, "光明小学", "18811223344", ""},
};

struct Purchase {
    int student;
    int subject;
    int hours;
    int days_ago;  // when the hours were bought
};
// Some buy twice; 刘子轩 and 孙皓然 hold so few hours in one subject that the week
// uses them up.
constexpr Purchase kPurchases[] = {
    {0, 0, 20, 12}, {0, 4, 10, 11}, {1, 1, 10, 13}, {1, 1, 10, 8},  {2, 0, 30, 10},
    {3, 3, 20, 12}, {3, 1, 2, 9},   {4, 2, 20, 13}, {4, 0, 10, 9},  {5, 3, 30, 11},
    {6, 2, 10, 12}, {6, 4, 20, 10}, {7, 1, 20, 13}, {8, 0, 10, 12}, {8, 0, 20, 8},
    {9, 3, 10, 10}, {9, 2, 10, 11}, {10, 4, 30, 9}, {11, 1, 10, 12}, {11, 3, 2, 8},
};

}  // namespace

School plan_demo_school(DateTime now) {
    School school;
    for (const Lesson& lesson : kLessons) school.subjects.emplace_back(lesson.subject);
    for (const StudentRow& s : kStudents) school.students.push_back({s.number, s.name, s.male, s.school, s.phone, s.remark});

    const DateTime today = date_part(now);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> desk_seconds(9 * 3600, 19 * 3600);
    for (const Purchase& p : kPurchases) {
        school.recharges.push_back(
            {p.student, p.subject, DateTime{today.seconds - p.days_ago * kDay + desk_seconds(rng)}, p.hours, 0});
    }
    std::stable_sort(school.recharges.begin(), school.recharges.end(),
                     [](const Recharge& a, const Recharge& b) { return a.time < b.time; });

    // Each lesson of the week: every student holding hours in the subject comes,
    // unless now and then absent, and is charged to the first recharge with hours left.
    std::uniform_int_distribution<int> percent(0, 99);
    for (int days_ago = 6; days_ago >= 0; --days_ago) {
        for (int s = 0; s < static_cast<int>(std::size(kLessons)); ++s) {
            const Lesson& lesson = kLessons[s];
            if (std::find(std::begin(lesson.days_ago), std::end(lesson.days_ago), days_ago) ==
                std::end(lesson.days_ago))
                continue;
            const int64_t day = today.seconds - days_ago * kDay;
            for (int st = 0; st < static_cast<int>(school.students.size()); ++st) {
                auto charged = std::find_if(school.recharges.begin(), school.recharges.end(), [&](const Recharge& r) {
                    return r.student == st && r.subject == s && r.used < r.hours;
                });
                if (charged == school.recharges.end() || percent(rng) < 10) continue;
                int64_t t = day + lesson.hour * 3600 + lesson.minute * 60 - 300 + st * 47;
                // Today's lessons may still lie ahead: their check-ins are taken as just done.
                t = std::max(day, std::min(t, now.seconds - (12 - st) * 7));
                ++charged->used;
                school.check_ins.push_back({st, s, DateTime{t}});
            }
        }
    }
    std::stable_sort(school.check_ins.begin(), school.check_ins.end(),
                     [](const CheckIn& a, const CheckIn& b) { return a.time < b.time; });
    return school;
}

}  // namespace qinghe::sample
