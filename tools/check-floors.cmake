# Checks that the folders of src/ stand in floors, each including only the floors below it:
#
#   cmake -P tools/check-floors.cmake                  the tree of this checkout
#   cmake -DSOURCE_DIR=DIR -P tools/check-floors.cmake another tree laid out like src/
#   add -DSHOW_GRAPH=ON to print the include graph (folder -> folder: includes)
#
# It fails, naming the file and the line, on an include of a higher floor, of a folder on the
# same floor, of a folder the order does not know, on a cycle of includes among files, and on
# an operating-system header anywhere but in platform/. Includes are the quoted ones, written
# from src/ ("runtime/Errors.h") or, for a neighbour, by its name alone; the files at the top of
# src/ (main.cpp) are the top floor.

cmake_minimum_required(VERSION 3.25)

# The floor order, lowest first; folders in one entry stand side by side and may not include
# each other. MAIN is the files at the top of src/; the companion programs stand on the run's
# floor, the in-process entry over the checker whose findings it gives, and the web and Python
# modules' bindings over that entry.
set(floors
  "platform"
  "runtime"
  "number"
  "text grid"
  "run"
  "check replay"
  "embed"
  "web python MAIN")

# Headers of an operating system's interface; only platform/ may include them. A name ending
# in / stands for every header below it.
set(os_headers
  unistd.h fcntl.h dlfcn.h pthread.h dirent.h poll.h termios.h spawn.h syslog.h pwd.h grp.h
  sched.h semaphore.h netdb.h link.h elf.h execinfo.h ucontext.h signal.h
  sys/ arpa/ netinet/ linux/ asm/ mach/ mach-o/
  windows.h winbase.h winnt.h windef.h winerror.h winsock2.h ws2tcpip.h io.h direct.h
  process.h psapi.h dbghelp.h tlhelp32.h shlwapi.h shellapi.h)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src" ABSOLUTE)
endif()
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check-floors: ${SOURCE_DIR} is not a directory")
endif()

set(rank 0)
foreach(floor IN LISTS floors)
  string(REPLACE " " ";" folders "${floor}")
  foreach(folder IN LISTS folders)
    set(rank_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

# The folder of a path relative to src/: its first part, or MAIN for a file at the top.
function(folder_of path out)
  if(path MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} MAIN PARENT_SCOPE)
  endif()
endfunction()
set(MAIN_name "the top of src/")

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(faults "")
set(edges "")
foreach(file IN LISTS files)
  folder_of("${file}" from)
  if(NOT DEFINED rank_${from})
    list(APPEND faults "${file}: folder ${from}/ is not in the floor order")
    continue()
  endif()
  # One list entry a line: the characters that a CMake list treats specially go first.
  file(READ "${SOURCE_DIR}/${file}" text)
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  set(includes_${file} "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      string(TOLOWER "${header}" lower)
      if(NOT from STREQUAL "platform")
        foreach(os IN LISTS os_headers)
          if(lower STREQUAL os OR (os MATCHES "/$" AND lower MATCHES "^${os}"))
            list(APPEND faults "${file}:${number}: includes the operating-system header <${header}>")
          endif()
        endforeach()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      # A name without a folder that stands beside the including file is that file's neighbour.
      get_filename_component(here "${file}" DIRECTORY)
      if(here AND NOT target MATCHES "/" AND EXISTS "${SOURCE_DIR}/${here}/${target}")
        set(target "${here}/${target}")
      endif()
      folder_of("${target}" to)
      set(to_name "${to}/")
      set(from_name "${from}/")
      if(to STREQUAL "MAIN")
        set(to_name "${MAIN_name}")
      endif()
      if(from STREQUAL "MAIN")
        set(from_name "${MAIN_name}")
      endif()
      list(APPEND includes_${file} "${target}")
      list(APPEND edges "${from}>${to}")
      if(NOT DEFINED rank_${to})
        list(APPEND faults "${file}:${number}: includes ${target}, of ${to}/, which is not in the floor order")
      elseif(NOT to STREQUAL from)
        if(rank_${to} GREATER rank_${from})
          list(APPEND faults "${file}:${number}: includes ${target}: ${from_name} may not reach up to ${to_name}")
        elseif(rank_${to} EQUAL rank_${from})
          list(APPEND faults "${file}:${number}: includes ${target}: ${from_name} and ${to_name} stand side by side")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

# A cycle among files: strip every file that includes none of the files left, or that none of
# them includes, until nothing changes; what stays lies on a cycle of includes.
set(left "${files}")
while(TRUE)
  set(included "")
  foreach(file IN LISTS left)
    foreach(target IN LISTS includes_${file})
      if(target IN_LIST left)
        list(APPEND included "${target}")
      endif()
    endforeach()
  endforeach()
  set(kept "")
  foreach(file IN LISTS left)
    set(reaches FALSE)
    foreach(target IN LISTS includes_${file})
      if(target IN_LIST left)
        set(reaches TRUE)
        break()
      endif()
    endforeach()
    if(reaches AND file IN_LIST included)
      list(APPEND kept "${file}")
    endif()
  endforeach()
  if(kept STREQUAL left)
    break()
  endif()
  set(left "${kept}")
endwhile()
if(left)
  string(REPLACE ";" ", " names "${left}")
  list(APPEND faults "a cycle of includes through: ${names}")
endif()

if(SHOW_GRAPH)
  set(shown "")
  foreach(edge IN LISTS edges)
    if(NOT edge IN_LIST shown)
      list(APPEND shown "${edge}")
    endif()
  endforeach()
  list(SORT shown)
  foreach(edge IN LISTS shown)
    set(count 0)
    foreach(other IN LISTS edges)
      if(other STREQUAL edge)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    string(REPLACE ">" " -> " arrow "${edge}")
    message(STATUS "${arrow}: ${count}")
  endforeach()
endif()

list(LENGTH files file_count)
if(faults)
  list(LENGTH faults fault_count)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "check-floors: ${fault_count} fault(s) in ${SOURCE_DIR}:\n  ${text}")
endif()
message(STATUS "check-floors: ${file_count} files of ${SOURCE_DIR} keep to their floors")
