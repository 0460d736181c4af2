#pragma once
// The subject pickers of the check-in, query and recharge windows, filled from the
// subject catalogue when such a window is created and whenever the catalogue changes.
class QComboBox;

namespace qinghe {

class Dialogs;
class WindowDirectory;

// Refills the picker with the subjects of 学科.edb in file order and leaves no item
// selected (an editable picker shows an empty field). When the file cannot be opened
// it shows "没有找到学科数据库！" and the picker stays empty.
void fill_subject_picker(QComboBox* picker, Dialogs& dialogs);

// A window with a subject picker; it refills its own picker with fill_subject_picker.
class SubjectPickerHost {
public:
    virtual ~SubjectPickerHost() = default;
    virtual void fill_subject_picker() = 0;
};

// Refills the pickers of the windows open at this moment: check-in, then query,
// then recharge.
void refill_open_subject_pickers(const WindowDirectory& windows);

}  // namespace qinghe
