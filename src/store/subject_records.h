#pragma once
// The subject catalogue as 学科.edb holds it. Each call opens the file and closes it
// again before it returns; names are compared byte for byte, spaces and case kept.
#include <optional>
#include <string>
#include <vector>

namespace qinghe {

// Every 学科 in file order; nothing when 学科.edb cannot be opened.
std::optional<std::vector<std::string>> read_subject_names();

enum class SubjectAdd { NoFile, Duplicate, WriteFailed, Added, NoLedgerFile };
// Appends a record with the name unless one already holds exactly that text; the
// ledger gets its entry in the same transaction.
SubjectAdd add_subject_record(const std::string& name);

enum class SubjectDelete { NoFile, WriteFailed, NoneFound, Deleted, NoLedgerFile };
// For each name in order, deletes the first record holding exactly those bytes and
// purges at once; a name without a record is passed over. A failed delete or purge
// does not stop the others, but the result is WriteFailed; when no name had a record
// the result is NoneFound, since nothing was deleted.
SubjectDelete delete_subject_records(const std::vector<std::string>& names);

}  // namespace qinghe
