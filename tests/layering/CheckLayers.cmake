# The layering check: run by CTest as `cmake -DLAYERS=... -DSOURCE=... -DWIDGET_HEADERS=... -DCORE_PROGRAMS=...
# -P CheckLayers.cmake`. It fails when
# - a library's file includes a header of a folder that is neither its own nor one of a library it builds
#   on (a lower library including a higher one, or two neighbours including each other);
# - a library that does not build on Qt Widgets includes a Qt Widgets header;
# - a test program of the libraries below the widgets links Qt Widgets (ldd).
# The build already refuses most of these (each library sees only the headers of what it links); this
# check also catches what a precompiled header or a stray include folder would let through.

cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${LAYERS}")
  message(FATAL_ERROR "No layers file: ${LAYERS}")
endif()
file(STRINGS "${LAYERS}" lines)
set(failures "")
set(files_checked 0)

foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 own)
  list(GET fields 2 reachable)
  list(GET fields 3 widgets)
  string(REPLACE "," ";" own "${own}")
  string(REPLACE "," ";" reachable "${reachable}")
  foreach(folder ${own})
    file(GLOB files "${SOURCE}/${folder}/*.cpp" "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.inc")
    foreach(file ${files})
      math(EXPR files_checked "${files_checked} + 1")
      file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(include ${includes})
        if(include MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          set(path "${CMAKE_MATCH_1}")
          get_filename_component(header_folder "${path}" DIRECTORY)
          if(header_folder AND NOT header_folder IN_LIST reachable)
            string(APPEND failures "${folder}: ${file} includes \"${path}\": ${name} does not build on ${header_folder}\n")
          endif()
        elseif(include MATCHES "#[ \t]*include[ \t]*<([^>]+)>" AND NOT widgets)
          set(path "${CMAKE_MATCH_1}")
          if(path MATCHES "^QtWidgets/" OR (NOT path MATCHES "/" AND EXISTS "${WIDGET_HEADERS}/${path}"))
            string(APPEND failures "${folder}: ${file} includes <${path}>: ${name} links no Qt Widgets\n")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

string(REPLACE "," ";" CORE_PROGRAMS "${CORE_PROGRAMS}")
foreach(program ${CORE_PROGRAMS})
  execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE linked RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(APPEND failures "ldd failed on ${program}\n")
  elseif(linked MATCHES "libQt6Widgets")
    string(APPEND failures "${program} links Qt Widgets\n")
  endif()
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "The layering check found no files under ${SOURCE}")
endif()
if(failures)
  message(FATAL_ERROR "Layering broken:\n${failures}")
endif()
list(LENGTH CORE_PROGRAMS programs)
message(STATUS "Layers hold: ${files_checked} files, ${programs} test programs without Qt Widgets")
