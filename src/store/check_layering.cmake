# Fails when the store's core includes a client library (SQLite or libpq) or a
# backend's header, when one backend includes the other, or when a window includes a
# backend's header: the windows reach the records through the facade and the desk
# actions only. Run as cmake -DSOURCE_DIR=<project> -P check_layering.cmake.
set(problems "")

function(check_folder folder pattern why)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} hits REGEX "${pattern}")
    if(hits)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      list(GET hits 0 first)
      string(STRIP "${first}" first)
      set(problems "${problems}\n  ${shown}: ${first} (${why})" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(client "^[ \t]*#[ \t]*include[ \t]*<(sqlite3|libpq-fe)\\.h>")
set(backend "^[ \t]*#[ \t]*include[ \t]*\"store/(sqlite|pg)/")
check_folder(src/store/core "${client}" "the core knows no client library")
check_folder(src/store/core "${backend}" "the core knows no backend")
check_folder(src/store/core "^[ \t]*#[ \t]*include[ \t]*\"store/[a-z_]+\\.h\"" "the core knows nothing above it")
check_folder(src/store/sqlite "^[ \t]*#[ \t]*include[ \t]*(<libpq-fe\\.h>|\"store/pg/)" "the backends know nothing of each other")
check_folder(src/store/pg "^[ \t]*#[ \t]*include[ \t]*(<sqlite3\\.h>|\"store/sqlite/)" "the backends know nothing of each other")
check_folder(src/store/sqlite "^[ \t]*#[ \t]*include[ \t]*\"store/[a-z_]+\\.h\"" "a backend knows nothing above it")
check_folder(src/store/pg "^[ \t]*#[ \t]*include[ \t]*\"store/[a-z_]+\\.h\"" "a backend knows nothing above it")
foreach(window import ui settings students recharge checkin query shell app)
  check_folder(src/${window} "${backend}" "a window reaches the records through the store's facade")
  check_folder(src/${window} "${client}" "a window reaches the records through the store's facade")
endforeach()

if(problems)
  message(FATAL_ERROR "The store's layers are crossed:${problems}")
endif()
