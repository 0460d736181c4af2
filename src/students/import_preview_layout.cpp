// The fixed layout of ImportPreview: the file, the eight column choices in two rows,
// the rows of the sheet, the outcome of the check and the buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "students/import_preview.h"
#include "ui/widgets.h"

namespace qinghe {

void ImportPreview::build_layout(const QString& file_name) {
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(QStringLiteral("导入学生"));
    setFixedSize(760, 562);
    标签文件 = place_label(this, "标签文件", QStringLiteral("文件：") + file_name, 8, 8, 744, 20);
    for (size_t i = 0; i < kImportFieldCount; ++i) {
        const std::string name(import_field_name(kImportFields[i]));
        const int x = 8 + static_cast<int>(i % 4) * 186;
        const int y = 34 + static_cast<int>(i / 4) * 28;
        映射标签[i] = place_label(this, ("标签" + name).c_str(), QString::fromStdString(name + "："), x, y, 64, 24);
        映射框[i] = place(new QComboBox(this), ("组合框" + name).c_str(), x + 66, y, 112, 24);
    }
    表格预览 = place(new QTableWidget(this), "表格预览", 8, 94, 744, 380);
    表格预览->setEditTriggers(QAbstractItemView::NoEditTriggers);
    表格预览->setSelectionBehavior(QAbstractItemView::SelectRows);
    表格预览->verticalHeader()->hide();
    标签结果 = place_label(this, "标签结果", "", 8, 480, 744, 20);
    选择框添加学科 = place(new QCheckBox(this), "选择框添加学科", 8, 504, 560, 20);
    选择框添加学科->hide();
    按钮导入 = place_button(this, "按钮导入", "导入", 584, 528, 80, 26);
    按钮取消 = place_button(this, "按钮取消", "取消", 672, 528, 80, 26);
}

}  // namespace qinghe
