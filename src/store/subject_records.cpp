/*
 * Reads the subject file's names and turns the outcome of each joint subject-and-ledger change
 * into the result its caller acts on. Reading opens the subject file with its own store, walks
 * every record in file order and closes it again. Adding and deleting stamp the change with the
 * current time, then map Committed, Refused, Missing and Failed onto the header's enums.
 */
#include "store/core/text_forms.h"
#include "store/subject_records.h"

#include "store/record_store.h"
#include "store/core/records.h"
#include "store/ledger_changes.h"

namespace qinghe {
namespace {

bool open_subjects(RecordStore& store) { return store.open_file(std::string(kSubjectLayout.file_name)); }

}  // namespace

std::optional<std::vector<std::string>> read_subject_names() {
    RecordStore store;
    if (!open_subjects(store)) return std::nullopt;
    std::vector<std::string> names;
    const int64_t count = store.record_count();
    names.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        names.push_back(store.read_text(field::学科));
        store.skip();
    }
    store.close_file();
    // Checked only after the whole walk and the close, so a failed read of any record discards the
    // list rather than returning part of it.
    if (store.read_failed()) return std::nullopt;
    return names;
}

SubjectAdd add_subject_record(const std::string& name) {
    const JointResult added = append_subject(name, current_datetime());
    switch (added.run) {
        case JointRun::Committed: return SubjectAdd::Added;
        case JointRun::Refused: return SubjectAdd::Duplicate;
        // Missing points at the layout whose file is absent; only the ledger's layout, compared by
        // address, gives NoLedgerFile, and any other gives NoFile.
        case JointRun::Missing: return added.missing == &kLedgerLayout ? SubjectAdd::NoLedgerFile : SubjectAdd::NoFile;
        case JointRun::Failed: break;
    }
    return SubjectAdd::WriteFailed;
}

SubjectDelete delete_subject_records(const std::vector<std::string>& names) {
    const JointResult removed = remove_subjects(names, current_datetime());
    switch (removed.run) {
        case JointRun::Committed: return SubjectDelete::Deleted;
        // Refused here means not one of the names had a record.
        case JointRun::Refused: return SubjectDelete::NoneFound;
        case JointRun::Missing:
            return removed.missing == &kLedgerLayout ? SubjectDelete::NoLedgerFile : SubjectDelete::NoFile;
        case JointRun::Failed: break;
    }
    return SubjectDelete::WriteFailed;
}

}  // namespace qinghe
