/*
 * Sets up the import preview. The constructor builds the controls, fills every field's column box,
 * and only then connects the handlers, so choosing the matched columns runs no check; the caller
 * runs the first check itself.
 */
#include "students/import_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace qinghe {

ImportPreview::ImportPreview(AppContext& context, SheetRows sheet, const QString& file_name, QWidget* parent)
    : QDialog(parent), context_(context), sheet_(std::move(sheet)) {
    build_layout(file_name);
    fill_mapping_choices();
    connect_handlers();
}

void ImportPreview::fill_mapping_choices() {
    // An empty sheet has no header, so every column is titled by its number.
    const SheetRow header = sheet_.rows.empty() ? SheetRow{} : sheet_.rows.front();
    const ColumnMapping matched = match_columns(header);
    for (size_t i = 0; i < kImportFieldCount; ++i) {
        QComboBox* box = 映射框[i];
        box->addItem(QStringLiteral("（无）"));
        for (size_t c = 0; c < sheet_.column_count(); ++c) {
            // A header shorter than the widest row leaves the extra columns untitled.
            const std::string& title = c < header.size() ? header[c] : std::string();
            box->addItem(title.empty() ? QStringLiteral("第 %1 列").arg(c + 1) : QString::fromStdString(title));
        }
        // Index 0 is （无）, so column c sits at c+1; a match of -1 selects （无）, and mapping()
        // subtracts the 1 again.
        box->setCurrentIndex(matched.column[i] + 1);
    }
}

ColumnMapping ImportPreview::mapping() const {
    ColumnMapping m;
    for (size_t i = 0; i < kImportFieldCount; ++i) m.column[i] = 映射框[i]->currentIndex() - 1;
    return m;
}

void ImportPreview::connect_handlers() {
    for (QComboBox* box : 映射框)
        connect(box, &QComboBox::currentIndexChanged, this, [this] { check_rows(); });
    connect(选择框添加学科, &QCheckBox::toggled, this, [this] { check_rows(); });
    connect(按钮导入, &QPushButton::clicked, this, [this] { import_rows(); });
    connect(按钮取消, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace qinghe
