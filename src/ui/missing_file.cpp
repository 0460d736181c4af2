#include "ui/missing_file.h"

#include "store/records.h"
#include "ui/dialogs.h"

namespace qinghe {

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout) {
    dialogs.error(QString::fromStdString(missing_file_message(layout)));
}

}  // namespace qinghe
