/*
 * Generates sample names, schools, phone numbers, remarks and subject names for the sample
 * schools. The SampleNames methods draw from fixed tables with the object's rng_, so each call
 * advances it, and the same generator state gives the same sequence. subject_names uses its own
 * fixed-seed generator and leaves rng_ alone.
 */
#include "sample_data/sample_names.h"

#include <algorithm>
#include <string_view>

namespace qinghe::sample {
namespace {

// The most common surnames, roughly in order of frequency; earlier ones are drawn
// more often.
constexpr std::string_view kSurnames[] = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱",
    "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯",
    "邓", "曹", "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "余", "杜",
    "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "姚", "卢", "姜", "崔", "钟", "谭",
    "陆", "汪", "范", "金", "石", "廖", "贾", "夏", "韦", "付", "方", "白", "邹", "孟",
};
constexpr std::string_view kDoubleSurnames[] = {"欧阳", "司马", "上官", "诸葛", "慕容"};

constexpr std::string_view kMaleChars[] = {
    "浩", "宇", "轩", "然", "子", "涵", "博", "文", "俊", "杰", "睿", "泽", "皓", "明",
    "晨", "阳", "天", "一", "辰", "铭", "昊", "宸", "鑫", "磊", "鹏", "嘉", "航", "逸",
    "凯", "锦", "志", "诚", "峻", "恒", "瑞", "梓", "豪", "晟", "煜", "毅",
};
constexpr std::string_view kFemaleChars[] = {
    "欣", "怡", "雨", "萱", "梓", "涵", "诗", "琪", "佳", "悦", "思", "彤", "语", "嫣",
    "可", "馨", "婷", "雪", "静", "雅", "晓", "慧", "美", "琳", "月", "瑶", "楠", "妍",
    "若", "曦", "心", "艺", "梦", "洁", "蕾", "菲", "颖", "岚", "芸", "舒",
};

constexpr std::string_view kSchools[] = {
    "实验小学",     "第一实验小学", "青禾路小学",   "育才小学",     "东风小学",
    "人民路小学",   "光明小学",     "城南小学",     "外国语学校",   "师范大学附属小学",
    "第二中学",     "第三中学",     "第五中学",     "实验中学",     "育英中学",
    "第一中学",     "城北中学",     "师范大学附属中学", "外国语学校初中部", "新华学校",
};

constexpr std::string_view kRemarks[] = {
    "家长接送", "对花生过敏", "周末班", "需要多鼓励", "老生推荐", "插班生",
    "家长要求反馈作业", "转校生", "坐前排", "哥哥也在本校",
};

constexpr std::string_view kMobilePrefixes[] = {
    "130", "131", "132", "133", "135", "136", "137", "138", "139", "150", "151",
    "152", "155", "156", "157", "158", "159", "176", "177", "180", "181", "182",
    "183", "185", "186", "187", "188", "189", "198", "199",
};

// A uniform choice over the whole array, with N taken from the array type.
template <typename T, std::size_t N>
const T& pick(std::mt19937_64& rng, const T (&items)[N]) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Index skewed toward the start: the square of a uniform fraction.
template <typename T, std::size_t N>
const T& pick_skewed(std::mt19937_64& rng, const T (&items)[N]) {
    // u lies in [0, 1), so u*u*N stays below N, and the % N only stops rounding from reaching N.
    // Half of all draws land in the first quarter: u < 0.5 gives u*u < 0.25, which with 70
    // surnames means index 17 or less.
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    return items[static_cast<std::size_t>(u * u * N) % N];
}

struct Grade {
    std::string_view name;
    bool secondary;
};
// The secondary flag picks which subject list the grade is combined with.
constexpr Grade kGrades[] = {
    {"一年级", false}, {"二年级", false}, {"三年级", false}, {"四年级", false},
    {"五年级", false}, {"六年级", false}, {"初一", true},    {"初二", true},
    {"初三", true},    {"高一", true},    {"高二", true},    {"高三", true},
};
constexpr std::string_view kPrimarySubjects[] = {"英语", "数学", "语文", "奥数", "作文"};
constexpr std::string_view kSecondarySubjects[] = {"英语", "数学", "语文", "物理", "化学"};
// The empty kind yields the bare grade-and-subject name.
constexpr std::string_view kCourseKinds[] = {"", "期末冲刺班", "提高班", "培优班", "寒假班", "暑假班"};
constexpr std::string_view kInterestClasses[] = {"少儿书法", "少儿美术", "围棋入门", "少儿编程", "小主持人"};

}  // namespace

std::string SampleNames::person_name(bool male) {
    std::uniform_int_distribution<int> percent(0, 99);
    // Draws 0 and 1 out of 0..99 give a double surname in 2% of names; otherwise a single surname
    // is chosen, favouring the front of the list.
    std::string name(percent(rng_) < 2 ? pick(rng_, kDoubleSurnames) : pick_skewed(rng_, kSurnames));
    const auto& chars = male ? kMaleChars : kFemaleChars;
    name += pick(rng_, chars);
    // A second given-name character appears in 75% of names, drawn from the same list, so it may
    // repeat the first.
    if (percent(rng_) < 75) name += pick(rng_, chars);
    return name;
}

std::string SampleNames::school() { return std::string(pick(rng_, kSchools)); }

std::string SampleNames::phone() {
    std::string phone(pick(rng_, kMobilePrefixes));
    std::uniform_int_distribution<int> digit(0, 9);
    while (phone.size() < 11) phone += static_cast<char>('0' + digit(rng_));
    return phone;
}

std::string SampleNames::remark() {
    // Only draws 0 to 7 get a remark, so about 8% of students have one and the rest get an empty
    // string.
    if (std::uniform_int_distribution<int>(0, 99)(rng_) >= 8) return {};
    return std::string(pick(rng_, kRemarks));
}

std::vector<std::string> subject_names(std::size_t count) {
    std::vector<std::string> names;
    // 12 grades × 5 subjects × 6 kinds give 360 names, and the 5 interest classes bring the list
    // to 365.
    for (const Grade& grade : kGrades) {
        const auto& subjects = grade.secondary ? kSecondarySubjects : kPrimarySubjects;
        for (std::string_view subject : subjects)
            for (std::string_view kind : kCourseKinds)
                names.push_back(std::string(grade.name) + std::string(subject) + std::string(kind));
    }
    for (std::string_view interest : kInterestClasses) names.emplace_back(interest);
    // A fixed seed: the same count always gives the same list.
    std::mt19937_64 rng(20240901);
    std::shuffle(names.begin(), names.end(), rng);
    // Above 365, numbered names fill the gap: a count of 400 appends 兴趣班1 to 兴趣班35. Below it,
    // resize keeps the first count of the shuffled list, and 0 gives an empty list.
    for (int n = 1; names.size() < count; ++n) names.push_back("兴趣班" + std::to_string(n));
    names.resize(count);
    return names;
}

}  // namespace qinghe::sample
