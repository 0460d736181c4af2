// Checking the sheet's rows in ImportPreview: at the start and after each change of
// the chosen columns or of the missing subjects' box, against the register as it is
// then. Bad rows are marked and say why; "导入" is offered only when none is bad.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "import/register_state.h"
#include "students/import_preview.h"
#include "ui/feature_window.h"
#include "ui/missing_file.h"

namespace qinghe {
namespace {

const QColor kBadRow(255, 214, 214);

QString joined(const std::vector<std::string>& texts, const char* separator) {
    QStringList list;
    for (const std::string& t : texts) list << QString::fromStdString(t);
    return list.join(QString::fromUtf8(separator));
}

}  // namespace

bool ImportPreview::recheck() {
    const RecordLayout* missing = nullptr;
    const std::unique_ptr<RegisterState> state = read_register_state(missing);
    if (!state) {
        show_missing_file(context_.dialogs, *missing);
        return false;
    }
    check_ = check_import(sheet_, mapping(), *state, 选择框添加学科->isChecked());
    return true;
}

void ImportPreview::check_rows() {
    if (!recheck()) {
        check_ = {};
        按钮导入->setEnabled(false);
        return;
    }
    show_rows();
}

void ImportPreview::show_rows() {
    const size_t columns = sheet_.column_count();
    QStringList headers{QStringLiteral("行")};
    for (size_t c = 0; c < columns; ++c) headers << 映射框[0]->itemText(static_cast<int>(c) + 1);
    headers << QStringLiteral("导入后学号") << QStringLiteral("问题");
    // A school's sheet has thousands of rows: drawn once, when all are in.
    表格预览->setUpdatesEnabled(false);
    表格预览->clear();
    表格预览->setColumnCount(headers.size());
    表格预览->setHorizontalHeaderLabels(headers);
    表格预览->setRowCount(static_cast<int>(check_.rows.size()));
    for (size_t i = 0; i < check_.rows.size(); ++i) {
        const RowCheck& r = check_.rows[i];
        QStringList cells{QString::number(r.row + 1)};
        for (size_t c = 0; c < columns; ++c) cells << QString::fromStdString(sheet_.cell(r.row, c));
        cells << (r.student >= 0 ? QString::number(check_.numbers[static_cast<size_t>(r.student)]) : QString());
        cells << joined(r.problems, "；");
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (!r.problems.empty()) item->setBackground(kBadRow);
            表格预览->setItem(static_cast<int>(i), c, item);
        }
    }
    表格预览->setColumnWidth(0, 40);
    表格预览->setUpdatesEnabled(true);

    const size_t bad = check_.bad_rows();
    const OpeningPlan& plan = check_.plan;
    if (check_.rows.empty()) {
        标签结果->setText(QStringLiteral("表中没有可导入的行"));
    } else if (bad > 0) {
        标签结果->setText(QStringLiteral("共 %1 行，%2 行有问题（标红），请改正表格或所选的列后再导入")
                              .arg(check_.rows.size())
                              .arg(bad));
    } else {
        标签结果->setText(QStringLiteral("共 %1 行：新增学生 %2 人，已登记的学生 %3 人，剩余课时 %4 条，新增学科 %5 个")
                              .arg(check_.rows.size())
                              .arg(plan.new_student_count())
                              .arg(plan.students.size() - plan.new_student_count())
                              .arg(plan.balances.size())
                              .arg(plan.new_subjects.size()));
    }
    // The offer stays while the box is ticked, so that it can be taken back.
    const bool offer = !check_.missing_subjects.empty();
    选择框添加学科->setVisible(offer);
    if (offer) 选择框添加学科->setText(QStringLiteral("添加缺少的学科：") + joined(check_.missing_subjects, "、"));
    按钮导入->setEnabled(!check_.rows.empty() && bad == 0);
}

}  // namespace qinghe
