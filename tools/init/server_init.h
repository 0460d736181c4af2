#pragma once
// qinghe-init for a school on a PostgreSQL server:
//   qinghe-init DIR --postgresql CONNINFO   the schema on an empty database, and DIR's connection file
//   qinghe-init --copy-to CONNINFO DIR      DIR's five record files into an empty database
//   qinghe-init --copy-from CONNINFO DIR    the server's records into five new record files in DIR
// The first two take "--desk-role ROLE" at the end: CONNINFO's role then owns the
// tables, and ROLE, the desks' login, may read and write records but not change or
// drop a table; DIR's connection file names ROLE.

// The exit status when the arguments ask for one of these, else -1.
int run_server_init(int argc, char** argv);
