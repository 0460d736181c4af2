/*
 * Runs one check-in through JointChange in the order begin, select, append, modify_field, commit,
 * and returns the first step that stopped it.
 */
#include "numbered_check_in.h"

#include "numbered_records.h"
#include "store/sqlite/joint_change.h"

namespace qinghe::faults {

NumberedCheckIn check_in_numbered(const std::string& check_ins, const std::string& recharges, int n) {
    using File = JointChange::File;
    JointChange change;
    if (change.begin(check_ins, recharges) != JointChange::Begin::Begun) return NumberedCheckIn::NotOpened;
    const auto charged = change.select(File::Second, {Condition::number_equals("学号", 1)}, {"已用"});
    // Zero matches and several matches both stop here, before anything is staged.
    if (charged.size() != 1) return NumberedCheckIn::NoChargedRecord;
    const double used = charged[0].values[0].to_number();
    // Short-circuiting stops at the first failed step, so commit runs only after both changes were
    // staged.
    if (!change.append(File::First, numbered_record(n)) ||
        !change.modify_field(File::Second, charged[0].id, "已用", Value::number(used + 1)) || !change.commit())
        return NumberedCheckIn::Failed;
    return NumberedCheckIn::Committed;
}

}  // namespace qinghe::faults
