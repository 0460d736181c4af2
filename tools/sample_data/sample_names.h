#pragma once
// Realistic names, schools, telephone numbers and subjects for sample data.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace qinghe::sample {

class SampleNames {
public:
    explicit SampleNames(std::mt19937_64& rng) : rng_(rng) {}

    // A surname of one character (rarely two) and a given name of one or two.
    std::string person_name(bool male);
    std::string school();
    // An eleven-digit mobile number.
    std::string phone();
    // Mostly empty; now and then a short remark of the kind staff write.
    std::string remark();

private:
    std::mt19937_64& rng_;
};

// `count` distinct subject names such as "一年级英语" and "三年级数学期末冲刺班",
// the same list for the same count.
std::vector<std::string> subject_names(std::size_t count);

}  // namespace qinghe::sample
