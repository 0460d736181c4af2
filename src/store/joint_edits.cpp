/*
 * Runs a caller's change over several record files as one transaction, starting over when a try
 * fails in a way worth another. begin_edit chooses the store by the working directory's backend
 * and opens the joint edit. run_joint_edit then calls the change and commits on Commit. A try
 * whose begin asks for a retry, or whose failed edit pg::worth_another_try accepts, is run again
 * with a fresh edit, up to kAttempts times.
 */
#include "store/joint_edits.h"

#include <vector>

#include "store/backend_choice.h"
#include "store/pg/joint_tables.h"
#include "store/sqlite/joint_files.h"

namespace qinghe {
namespace {

// At most five tries in all; after the last, the Failed result of that try is returned.
constexpr int kAttempts = 5;

struct Begun {
    std::unique_ptr<JointEdit> edit;
    const RecordLayout* missing = nullptr;
    std::string problem;
    bool retry = false;
};

Begun begin_edit(const std::vector<const RecordLayout*>& files) {
    switch (backend_for_folder(".")) {
        case Backend::Server: {
            pg::JointTablesBegin b = pg::begin_joint_tables(".", files);
            return {std::move(b.edit), b.missing, std::move(b.problem), b.retry};
        }
        case Backend::RecordFiles: break;
    }
    sqlite::JointFilesBegin b = sqlite::begin_joint_files(files);
    // On the record-file store a failed begin never asks for a retry: its flag is always false
    // here.
    return {std::move(b.edit), b.missing, std::move(b.problem), false};
}

}  // namespace

JointResult run_joint_edit(const std::vector<const RecordLayout*>& files,
                           const std::function<ChangeStep(JointEdit&)>& change) {
    const std::vector<const RecordLayout*>& list = files;
    JointResult result;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Begun begun = begin_edit(list);
        if (!begun.edit) {
            // A missing file ends the run at once, with no further try.
            if (begun.missing != nullptr) return {JointRun::Missing, begun.missing, {}};
            result = {JointRun::Failed, nullptr, std::move(begun.problem)};
            if (begun.retry) continue;
            return result;
        }
        JointEdit& edit = *begun.edit;
        switch (change(edit)) {
            case ChangeStep::Refuse: return {JointRun::Refused, nullptr, {}};
            case ChangeStep::Commit:
                if (edit.commit()) return {JointRun::Committed, nullptr, {}};
                break;
            case ChangeStep::Fail: break;
        }
        // Reached by Fail and by a commit that failed; Refuse has already returned above.
        result = {JointRun::Failed, nullptr, edit.problem()};
        if (!pg::worth_another_try(edit)) return result;
    }
    return result;
}

}  // namespace qinghe
