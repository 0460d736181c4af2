#pragma once
// The recharge window's student list, refilled by the student register after an add
// without the register knowing the recharge window.
namespace qinghe {

class StudentListHost {
public:
    virtual ~StudentListHost() = default;
    // Refills the list of students from 学生.edb.
    virtual void fill_recharge_student_list() = 0;
};

}  // namespace qinghe
