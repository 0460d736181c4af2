#include "ui/missing_file.h"

#include "store/layouts.h"
#include "store/open_errors.h"
#include "ui/dialogs.h"

namespace qinghe {

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout) {
    dialogs.error(QString::fromStdString(missing_file_text(layout)));
}

}  // namespace qinghe
