#pragma once
// A desk waiting on its server is never frozen: after a moment the busy cursor shows,
// the windows keep painting, clicks and keys are held off, and Esc has the server
// cancel the statement (the action then fails with "查询已取消").
namespace qinghe {

// Installs the wait for the whole program; the windows need nothing else.
void install_server_wait();

}  // namespace qinghe
