#pragma once
namespace qinghe {
// Routes the store's fatal errors to a modal error box titled "错误"; the process
// then ends with exit status -1. Needs a QApplication.
void install_fatal_error_box();
}  // namespace qinghe
