#pragma once
// A sample school held in memory before it is written to the record files: the
// records of each file in file order, with the hours used already charged.
#include <cstdint>
#include <string>
#include <vector>

#include "store/core/datetime.h"

namespace qinghe::sample {

struct Student {
    int32_t number = 0;
    std::string name;
    bool male = true;
    std::string school;
    std::string phone;
    std::string remark;
};

struct Recharge {
    int student = 0;  // index into School::students
    int subject = 0;  // index into School::subjects
    DateTime time;
    int hours = 0;
    int used = 0;
};

struct CheckIn {
    int student = 0;
    int subject = 0;
    DateTime time;
};

struct School {
    std::vector<std::string> subjects;
    std::vector<Student> students;
    std::vector<Recharge> recharges;  // file order: by time
    std::vector<CheckIn> check_ins;   // file order: by time
};

// The display text of a sex as 充值.edb and 打卡.edb store it.

}  // namespace qinghe::sample
