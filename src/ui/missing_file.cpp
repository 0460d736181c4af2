#include "ui/missing_file.h"

#include "store/core/layouts.h"
#include "store/core/open_errors.h"
#include "store/missing_file_text.h"
#include "ui/dialogs.h"

namespace qinghe {

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout) {
    dialogs.error(QString::fromStdString(missing_file_text(layout)));
}

}  // namespace qinghe
