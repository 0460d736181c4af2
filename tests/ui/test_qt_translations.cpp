// Qt's own texts in the user's language, Chinese when Qt has none for it: seen in the
// real save dialog, which also opens in the folder it proposes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include "modal_answer.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/qt_translations.h"

namespace qinghe::testing {
namespace {

// The translator goes with the test that installed it.
struct InstalledTranslation {
    explicit InstalledTranslation(const QLocale& locale) : translator(install_qt_translation(locale)) {}
    ~InstalledTranslation() {
        if (translator) QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QTranslator* translator;
};

struct SaveDialogTexts {
    QString look_in;
    QString file_name;
    QStringList buttons;
    QString folder;
};

// Opens the real save dialog on `folder` and reads what it shows, then cancels it.
SaveDialogTexts show_save_dialog(const QString& folder) {
    SaveDialogTexts seen;
    QtDialogs dialogs;
    ModalAnswers answers({[&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        ASSERT_TRUE(dialog);
        seen.look_in = dialog->findChild<QLabel*>("lookInLabel")->text();
        seen.file_name = dialog->findChild<QLabel*>("fileNameLabel")->text();
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons()) seen.buttons << b->text();
        seen.buttons.sort();
        seen.folder = dialog->directory().absolutePath();
        dialog->reject();
    }});
    EXPECT_EQ(dialogs.save_file({"导出Excel", folder + "/学生名单-2024-03-01.xlsx", "Excel 工作簿 (*.xlsx)", "xlsx"}),
              std::nullopt);
    return seen;
}

TEST(QtTranslation, WithoutOneForTheSystemsLanguageTheSaveDialogSpeaksChinese) {
    TempFolder folder;
    const QString dir = QString::fromStdString(folder.path().string());
    InstalledTranslation chinese(QLocale::c());
    ASSERT_NE(chinese.translator, nullptr) << "qt6-translations-l10n is not installed (scripts/setup.sh installs it)";

    const SaveDialogTexts seen = show_save_dialog(dir);
    EXPECT_EQ(seen.look_in, "查找范围：");
    EXPECT_TRUE(seen.file_name.startsWith("文件名")) << seen.file_name.toStdString();
    EXPECT_EQ(seen.buttons, QStringList({"保存(&S)", "取消"})) << seen.buttons.join('|').toStdString();
    EXPECT_EQ(seen.folder, dir);
}

TEST(QtTranslation, TheSystemsLanguageComesFirst) {
    TempFolder folder;
    InstalledTranslation german(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_NE(german.translator, nullptr);
    EXPECT_EQ(show_save_dialog(QString::fromStdString(folder.path().string())).look_in, "Suchen in:");
}

}  // namespace
}  // namespace qinghe::testing
