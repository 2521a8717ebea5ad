# The layering check: a folder of src/ may include headers of its own folder and of the
# folders below it, never of one above:
#   platform <- common <- subsystems <- runcontrol <- startup <- app
# Subsystems of one level may include each other's headers (the update driver calls the
# appliers and the hierarchy maintenance). Run as
#   cmake -DROOT=<source tree> [-DSTAMP=<file written when the check passes>] -P layering.cmake
# and fails, naming every offending include, when a lower folder includes a higher one.

if(NOT ROOT)
  message(FATAL_ERROR "layering: ROOT not given")
endif()

set(rank_common 1)
set(rank_appliers 2)
set(rank_hierarchy_parts 2)
set(rank_hierarchy_core 2)
set(rank_safety 2)
set(rank_syssettings 2)
set(rank_screens 2)
set(rank_update 2)
set(rank_runcontrol 3)
set(rank_startup 4)

set(violations "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT}/src ${ROOT}/src/*)
foreach(folder IN LISTS folders)
  if(folder STREQUAL "platform" OR NOT IS_DIRECTORY ${ROOT}/src/${folder})
    continue()
  endif()
  if(NOT DEFINED rank_${folder})
    list(APPEND violations "src/${folder}: a folder the layering does not know")
    continue()
  endif()
  set(own ${rank_${folder}})
  file(GLOB_RECURSE sources ${ROOT}/src/${folder}/*.h ${ROOT}/src/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
      if(DEFINED rank_${target} AND rank_${target} GREATER own)
        file(RELATIVE_PATH where ${ROOT} ${source})
        list(APPEND violations "${where}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "layering: a folder includes a folder above it:\n  ${text}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
