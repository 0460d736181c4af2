/*
 * Adapts JointChange to the JointEdit interface. begin_joint_files builds a JointFiles holding the
 * given layouts in order, begins its JointChange on their file names, and hands the edit out only
 * when every file opened and was locked. Each JointEdit call turns the layout into its place in
 * that list and forwards to the JointChange, converting its rows into JointEdit rows.
 */
#include "store/sqlite/joint_files.h"

#include <vector>

#include "store/sqlite/joint_change.h"

namespace qinghe::sqlite {
namespace {

class JointFiles final : public JointEdit {
public:
    // The pointers are kept in the order given, the same order the names go to begin in, so an
    // index here is the matching JointChange::File.
    explicit JointFiles(std::span<const RecordLayout* const> files) : layouts_(files.begin(), files.end()) {}

    JointChange& change() { return change_; }

    std::vector<Row> select(const RecordLayout& file, const Filter& filter,
                            const std::vector<std::string_view>& fields) override {
        std::vector<Row> rows;
        // Each JointChange row becomes a JointEdit row, its values moved out of the temporary
        // list.
        for (JointChange::Row& r : change_.select(at(file), filter, fields)) rows.push_back({r.id, std::move(r.values)});
        return rows;
    }
    std::optional<Row> read(const RecordLayout& file, int64_t id,
                            const std::vector<std::string_view>& fields) override {
        std::optional<JointChange::Row> r = change_.read(at(file), id, fields);
        if (!r) return std::nullopt;
        return Row{r->id, std::move(r->values)};
    }
    std::optional<int64_t> append(const RecordLayout& file, const std::vector<Value>& values) override {
        // last_appended() is read only after a successful append, so it is the id this append
        // added.
        if (!change_.append(at(file), values)) return std::nullopt;
        return change_.last_appended();
    }
    bool modify_field(const RecordLayout& file, int64_t id, std::string_view field, const Value& value) override {
        return change_.modify_field(at(file), id, field, value);
    }
    bool remove(const RecordLayout& file, int64_t id) override { return change_.remove(at(file), id); }
    bool clear(const RecordLayout& file) override { return change_.clear(at(file)); }
    // The write lock of every file is held from begin to commit already.
    bool hold_student_subject(double, const std::string&) override { return true; }
    bool commit() override { return change_.commit(); }
    const std::string& problem() const override { return change_.problem(); }

private:
    // Matched by address, not by file name: a caller must pass the very layout objects the edit
    // was begun with.
    JointChange::File at(const RecordLayout& file) const {
        for (size_t i = 0; i < layouts_.size(); ++i)
            if (layouts_[i] == &file) return static_cast<JointChange::File>(i);
        // A layout the change was not begun on is a programming error: the first
        // file's checks would refuse its fields anyway.
        return JointChange::File::First;
    }

    std::vector<const RecordLayout*> layouts_;
    JointChange change_;
};

}  // namespace

JointFilesBegin begin_joint_files(std::span<const RecordLayout* const> files) {
    auto edit = std::make_unique<JointFiles>(files);
    std::vector<std::string> names;
    for (const RecordLayout* layout : files) names.emplace_back(layout->file_name);
    JointFilesBegin begun;
    // Names were pushed in layout order, so missing_file() indexes files directly.
    switch (edit->change().begin(names)) {
        // On any other outcome the edit is dropped on return and no change stays begun.
        case JointChange::Begin::Begun: begun.edit = std::move(edit); break;
        case JointChange::Begin::FirstMissing:
        case JointChange::Begin::SecondMissing:
        case JointChange::Begin::LaterMissing: begun.missing = files[edit->change().missing_file()]; break;
        case JointChange::Begin::Failed: begun.problem = edit->change().problem(); break;
    }
    return begun;
}

}  // namespace qinghe::sqlite
