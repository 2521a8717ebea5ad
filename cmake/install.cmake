# Puts the built vqm into the program folder of an installation, run by
#   cmake --install <build folder> --prefix <installation>/VQ/Sys
# with VQM_PROGRAM set to the built program. The tool takes its program folder from where its
# executable lies, so it goes into that folder itself, and only into a folder that holds the
# suite's system database. The new program is written beside the old one and renamed over it:
# a chained step started meanwhile runs the old program or the new one, never part of a file,
# and a failed copy (a full disk) keeps the old one.

# A relative --prefix counts from the folder cmake --install runs in.
get_filename_component(folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
# The suite's file names are matched in any letter case, as the tool matches them.
file(GLOB entries LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
set(program_folder FALSE)
foreach(entry IN LISTS entries)
  string(TOUPPER "${entry}" upper)
  if(upper STREQUAL "VQSYS.MDB")
    set(program_folder TRUE)
  endif()
endforeach()
if(NOT program_folder)
  message(FATAL_ERROR "${folder} holds no VQSYS.MDB: it is no program folder of an installation. "
    "Give the installation's program folder (VQ/Sys) as --prefix.")
endif()

set(target "${folder}/vqm")
set(partial "${folder}/.vqm.install")
message(STATUS "Installing: ${target}")
file(COPY_FILE "${VQM_PROGRAM}" "${partial}" RESULT copied)
if(copied STREQUAL "0")
  file(CHMOD "${partial}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME "${partial}" "${target}" RESULT renamed)
endif()
if(NOT copied STREQUAL "0" OR NOT renamed STREQUAL "0")
  file(REMOVE "${partial}")
  message(FATAL_ERROR "${target} could not be written (${copied}${renamed}); "
    "the program folder keeps the program it had.")
endif()
