#pragma once
// The two sample schools qinghe-init can fill a data folder with.
#include <cstdint>

#include "sample_data/school.h"

namespace qinghe::sample {

// A dozen students in five subjects, their recharges, and a week of check-ins ending
// on the day of `now` (none later than `now`).
School plan_demo_school(DateTime now);

struct LargeSchoolSize {
    int students = 5000;
    int subjects = 50;
    int recharges = 100000;
    int check_ins = 1000000;
};

// Ten years of a busy school ending at `now`: exactly the counts of `size` (fewer
// check-ins only when they would not fit, at most one every third day per student and
// subject), each check-in charged to a recharge of its student and subject bought
// before it, never more check-ins than hours. The same seed and `now` give the same
// school.
School plan_large_school(DateTime now, const LargeSchoolSize& size = {}, uint64_t seed = 20240901);

}  // namespace qinghe::sample
