#pragma once
// A JointEdit on the record files of the working directory: one JointChange over
// the files of the given layouts, in that order.
#include <memory>
#include <span>
#include <string>

#include "store/core/joint_edit.h"
#include "store/core/layouts.h"

namespace qinghe::sqlite {

struct JointFilesBegin {
    std::unique_ptr<JointEdit> edit;        // begun: holds the write lock of every file
    const RecordLayout* missing = nullptr;  // else the first file that does not open
    std::string problem;                    // else why the change could not begin
};

JointFilesBegin begin_joint_files(std::span<const RecordLayout* const> files);

}  // namespace qinghe::sqlite
