#pragma once
// ImportPreview: a school's sheet before it is imported. The user says which column
// holds which field (columns whose header names one are chosen at once); every row
// is checked against the register at each change and a bad row is marked with its
// reasons; missing subjects may be added with the import. "导入" writes everything in
// one transaction, "取消" nothing.
//
// One file per job: import_preview_layout.cpp builds the controls,
// import_preview.cpp wires them, import_preview_rows.cpp checks and shows the rows,
// import_preview_write.cpp imports; the reading and checking are in src/import.
#include <QDialog>
#include <array>
#include <string>

// moc does not read the field enumeration's Chinese names; it needs none of these.
#ifndef Q_MOC_RUN
#include "import/column_mapping.h"
#include "import/import_check.h"
#include "import/sheet_rows.h"
#endif

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qinghe {

struct AppContext;

class ImportPreview final : public QDialog {
    Q_OBJECT
public:
    ImportPreview(AppContext& context, SheetRows sheet, const QString& file_name, QWidget* parent);

    // Checks every row with the columns chosen now and shows the outcome.
    void check_rows();
    // The 导入 button.
    void import_rows();

    // The columns chosen now.
    ColumnMapping mapping() const;
    const ImportCheck& last_check() const { return check_; }

signals:
    // After an import that wrote its records.
    void imported();

private:
    void build_layout(const QString& file_name);
    void connect_handlers();
    void fill_mapping_choices();
    void show_rows();
    // Rechecks with the register as it is now; false (with its box shown) when a
    // record file cannot be read.
    bool recheck();

public:
    // Controls, named as in the layout; the mapping boxes in the order of kImportFields.
    QLabel* 标签文件;
    std::array<QLabel*, kImportFieldCount> 映射标签{};
    std::array<QComboBox*, kImportFieldCount> 映射框{};  // 组合框学号, 组合框姓名, ...
    QTableWidget* 表格预览;
    QLabel* 标签结果;
    QCheckBox* 选择框添加学科;
    QPushButton* 按钮导入;
    QPushButton* 按钮取消;

private:
    AppContext& context_;
    SheetRows sheet_;
    ImportCheck check_;
};

}  // namespace qinghe
