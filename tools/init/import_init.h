#pragma once
// qinghe-init DIR --import FILE [--add-subjects]: a school's students and their
// remaining hours from a spreadsheet (.xlsx, .ods or .csv) into the data folder DIR
// (its record files, or the server its connection file names; a folder without
// either gets five new record files first). Every row is checked first, with the same
// checks as the student window's import: any bad row is printed and nothing is
// written. A subject the catalogue lacks is a bad row unless --add-subjects adds it.

// The exit status when the arguments ask for an import, else -1.
int run_import_init(int argc, char** argv);
