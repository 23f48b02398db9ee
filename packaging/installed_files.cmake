# The files that `make install` put in place, for `make uninstall`. The build writes this as
# BUILD/installed_files.cmake.
#   cmake -DMODE=record -P BUILD/installed_files.cmake   (make install, after cmake --install)
# keeps the list that the install wrote (install_manifest.txt: its paths have the prefix but not
# DESTDIR, and CPack writes the same file for its own install) as BUILD/installed_files.txt, with
# DESTDIR in front.
#   cmake -DMODE=remove -P BUILD/installed_files.cmake   (make uninstall)
# removes every file of that list, then the documentation folder once it is empty, the one
# folder that is the set's own, and the list.
cmake_minimum_required(VERSION 3.20)
set(build "@CMAKE_BINARY_DIR@")
set(record "${build}/installed_files.txt")
if(MODE STREQUAL "record")
  file(STRINGS "${build}/install_manifest.txt" files)
  list(TRANSFORM files PREPEND "$ENV{DESTDIR}")
  list(JOIN files "\n" text)
  file(WRITE "${record}" "${text}\n")
  return()
elseif(NOT MODE STREQUAL "remove")
  message(FATAL_ERROR "installed_files.cmake: MODE is record or remove, not \"${MODE}\"")
endif()

if(NOT EXISTS "${record}")
  message(FATAL_ERROR "uninstall: nothing was installed from ${build} (make install lists what it installs "
                      "in installed_files.txt there)")
endif()
file(STRINGS "${record}" files)
set(folders)
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
    message(STATUS "Removed: ${file}")
  endif()
  # The documentation folder is where README.md went; its folders go too, deepest first.
  if(file MATCHES "^(.*/@CMAKE_INSTALL_DOCDIR@)/README\\.md$")
    file(GLOB_RECURSE below LIST_DIRECTORIES true "${CMAKE_MATCH_1}/*")
    list(APPEND folders "${CMAKE_MATCH_1}" ${below})
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  file(GLOB left LIST_DIRECTORIES true "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    file(REMOVE_RECURSE "${folder}")
    message(STATUS "Removed: ${folder}/")
  endif()
endforeach()
file(REMOVE "${record}")
