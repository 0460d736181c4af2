#include "store/subject_records.h"

#include "store/record_store.h"
#include "store/core/records.h"

namespace qinghe {
namespace {

bool open_subjects(RecordStore& store) { return store.open_file(std::string(kSubjectLayout.file_name)); }

// Moves the cursor onto the first record from the cursor on whose 学科 is `name`.
bool find_subject(RecordStore& store, const std::string& name) {
    return store.find_record([&] { return store.read_text(field::学科) == name; });
}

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
    if (store.read_failed()) return std::nullopt;
    return names;
}

SubjectAdd add_subject_record(const std::string& name) {
    RecordStore store;
    if (!open_subjects(store)) return SubjectAdd::NoFile;
    SubjectAdd result = SubjectAdd::Added;
    if (find_subject(store, name))
        result = SubjectAdd::Duplicate;
    else if (!store.add_record(SubjectRecord{name}.values()))
        result = SubjectAdd::WriteFailed;
    store.close_file();
    return result;
}

SubjectDelete delete_subject_records(const std::vector<std::string>& names) {
    RecordStore store;
    if (!open_subjects(store)) return SubjectDelete::NoFile;
    bool failed = false;
    int deleted = 0;
    for (const std::string& name : names) {
        store.go_first();
        if (!find_subject(store, name)) continue;
        // Purged at once so that no record marked deleted outlives this action.
        if (store.delete_record() && store.purge_deleted()) ++deleted;
        else failed = true;
    }
    store.close_file();
    if (failed) return SubjectDelete::WriteFailed;
    return deleted > 0 ? SubjectDelete::Deleted : SubjectDelete::NoneFound;
}

}  // namespace qinghe
