#pragma once
// A change over several record files as one transaction, on whichever store serves
// the data folder (the working directory). The desk actions are written against
// JointEdit once; this is where they meet the backend.
#include <functional>
#include <vector>
#include <string>

#include "store/core/joint_edit.h"
#include "store/core/layouts.h"

namespace qinghe {

// What the change itself decided.
enum class ChangeStep {
    Commit,  // every change made: commit them together
    Refuse,  // nothing to write (a refusal the change reports itself): roll back
    Fail,    // a read or write failed: roll back, the edit's problem says why
};

enum class JointRun { Committed, Refused, Missing, Failed };
struct JointResult {
    JointRun run = JointRun::Failed;
    const RecordLayout* missing = nullptr;  // Missing: the first file that does not open
    std::string problem;                    // Failed: the file or the server, and why

    bool operator==(JointRun r) const { return run == r; }
};

// Begins one transaction over the files, runs `change` in it and commits. On a
// server, a try that met another desk's (a deadlock, the same new id) is run again
// from the start, so `change` must keep what it learns in its own try.
JointResult run_joint_edit(const std::vector<const RecordLayout*>& files,
                           const std::function<ChangeStep(JointEdit&)>& change);

}  // namespace qinghe
