// append_until_killed FILE FIRST: the writer that the killed-writer test kills. Opens
// the record file, reports -1 on standard output, then appends records FIRST,
// FIRST+1, ... and reports each number (a native int) once add_record has returned
// true. Exit status 3: the file would not open; 4: add_record returned false.
#include <unistd.h>

#include <cstdlib>

#include "numbered_records.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    qinghe::RecordStore store;
    if (!store.open_file(argv[1])) return 3;
    const int opened = -1;
    if (write(STDOUT_FILENO, &opened, sizeof opened) != sizeof opened) return 5;
    for (int n = std::atoi(argv[2]);; ++n) {
        if (!store.add_record(qinghe::faults::numbered_record(n))) return 4;
        if (write(STDOUT_FILENO, &n, sizeof n) != sizeof n) return 5;
    }
}
