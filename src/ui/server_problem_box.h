#pragma once
namespace qinghe {
// Shows a lost or refused connection to the school's PostgreSQL server (which server,
// and why) in a modal error box; the action that met it has failed and changed
// nothing, and the next action connects again. Needs a QApplication.
void install_server_problem_box();
}  // namespace qinghe
