/*
 * Fills a combo box with the subject names from the catalogue and refills the pickers of open
 * windows. The refill asks each of three features for its open window and calls that window's own
 * fill only when it is a SubjectPickerHost.
 */
#include "ui/subject_picker.h"

#include <QComboBox>

#include "store/subject_records.h"
#include "ui/feature_window.h"
#include "store/core/layouts.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"

namespace qinghe {

void fill_subject_picker(QComboBox* picker, Dialogs& dialogs) {
    // Clearing first means a missing file leaves the picker empty instead of holding old names.
    picker->clear();
    const auto names = read_subject_names();
    if (!names) {
        show_missing_file(dialogs, kSubjectLayout);
        return;
    }
    for (const std::string& name : *names) picker->addItem(QString::fromStdString(name));
    // QComboBox selects the first item it is given; a refilled picker has no choice.
    picker->setCurrentIndex(-1);
    if (picker->isEditable()) picker->clearEditText();
}

void refill_open_subject_pickers(const WindowDirectory& windows) {
    for (const Feature feature : {Feature::CheckIn, Feature::Query, Feature::Recharge}) {
        // The cast yields null both when the feature has no open window and when the window hosts
        // no picker, and both are skipped.
        if (auto* host = dynamic_cast<SubjectPickerHost*>(windows.open_window(feature)))
            host->fill_subject_picker();
    }
}

}  // namespace qinghe
