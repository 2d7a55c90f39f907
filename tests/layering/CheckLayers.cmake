# The layering check: run by CTest as `cmake -DLAYERS=... -DSOURCE=... -DWIDGET_HEADERS=... -DCORE_PROGRAMS=...
# [-DMAP=...] -P CheckLayers.cmake`. LAYERS is the file cmake/QuillmateTargets.cmake writes
# (quillmate_write_layers), one line per library: name|tier|folders|declared|reachable|widgets|loader. The
# check fails when
# - a library declares a library of a higher tier, or of its own tier in another top-level folder (two
#   features of one tier, the shell and Mendora); within a tier only one folder's libraries build on each
#   other (a widgets library on its core library, a module on the library that loads it);
# - a library's file includes a header of a library it may not build on by those rules, whether declared or
#   not;
# - a library's file includes a header of a folder that is neither its own nor one of a library it builds on
#   (two neighbours including each other);
# - a library's file includes a header of a library it reaches only through another one: a library
#   declares exactly the libraries it includes headers of (a module its loader's headers aside), so that
#   the declared links are the edges of the code;
# - a library that does not build on Qt Widgets includes a Qt Widgets header;
# - a library declares a library of the tree that none of its files includes a header of: a link nothing
#   uses hides what the library really builds on, and draws an edge the tree does not have;
# - given MAP (docs/ARCHITECTURE.md), a declared link the map's list of links does not draw, or one it
#   draws that is not declared;
# - a test program of the libraries below the widgets links Qt Widgets (ldd).
# Each failure names the edge: "from → to". The build already refuses many of these (each library sees only
# the headers of what it links); this check also catches an upward link, which the build would take, and
# what a precompiled header or a stray include folder would let through. tests/layering/CheckFixtures.cmake
# runs it on small layer files that must fail and one that must pass.

cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${LAYERS}")
  message(FATAL_ERROR "No layers file: ${LAYERS}")
endif()
file(STRINGS "${LAYERS}" lines)
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
set(failures "")
set(files_checked 0)

# Pass one: every library's tier, folders and loader, and which library owns which folder.
set(names)
foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 7)
    message(FATAL_ERROR "A line of ${LAYERS} without its seven fields: ${line}")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 tier)
  list(GET fields 2 own)
  list(GET fields 6 loader)
  if(NOT tier MATCHES "^([0-9]+):(.+)$")
    string(APPEND failures "${name} is in no tier\n")
    continue()
  endif()
  list(APPEND names ${name})
  set(tier_index_${name} ${CMAKE_MATCH_1})
  set(tier_name_${name} ${CMAKE_MATCH_2})
  string(REPLACE "," ";" own "${own}")
  set(folders_${name} ${own})
  list(GET own 0 main_folder)
  string(REGEX REPLACE "/.*" "" top_${name} "${main_folder}")
  set(loader_${name} "${loader}")
  foreach(folder ${own})
    set(owner_of_${folder} ${name})
  endforeach()
endforeach()

# Sets `out` to the reason why `from` may not build on `to`, or to empty when it may.
function(edge_refused from to out)
  set(reason "")
  if(NOT DEFINED tier_index_${to})
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(from_tier ${tier_index_${from}})
  set(to_tier ${tier_index_${to}})
  if(to_tier GREATER from_tier)
    set(reason "${to} (tier ${tier_name_${to}}) is above ${from} (tier ${tier_name_${from}})")
  elseif(to_tier EQUAL from_tier AND NOT top_${to} STREQUAL top_${from})
    set(reason "${to} (${top_${to}}/) and ${from} (${top_${from}}/) are beside each other in tier ${tier_name_${from}}")
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# The map: MAP (docs/ARCHITECTURE.md) draws every declared link between its lines "<!-- declared links -->"
# and "<!-- /declared links -->", a library a line: "name → one, other" (or the name alone). Pass two
# compares each library's line with its declared links.
set(drawn_names)
if(MAP)
  file(STRINGS "${MAP}" map_lines ENCODING UTF-8)
  set(in_map FALSE)
  foreach(map_line IN LISTS map_lines)
    if(map_line MATCHES "<!-- declared links -->")
      set(in_map TRUE)
    elseif(map_line MATCHES "<!-- /declared links -->")
      set(in_map FALSE)
    elseif(in_map AND map_line MATCHES "^[ \t]*([A-Za-z0-9_]+)[ \t]*(→[ \t]*(.*))?$")
      set(drawn_name ${CMAKE_MATCH_1})
      string(REGEX REPLACE "[ \t]" "" drawn "${CMAKE_MATCH_3}")
      string(REPLACE "," ";" drawn "${drawn}")
      list(APPEND drawn_names ${drawn_name})
      set(drawn_${drawn_name} ${drawn})
    endif()
  endforeach()
  foreach(drawn_name ${drawn_names})
    if(NOT drawn_name IN_LIST names)
      string(APPEND failures "${drawn_name}: drawn in the map, but no library of the tree\n")
    endif()
  endforeach()
endif()

# Pass two: the declared edges, and every include of every library's files.
foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  if(NOT name IN_LIST names)
    continue()
  endif()
  list(GET fields 3 declared)
  list(GET fields 4 reachable)
  list(GET fields 5 widgets)
  string(REPLACE "," ";" declared "${declared}")
  string(REPLACE "," ";" reachable "${reachable}")

  foreach(dependency ${declared})
    edge_refused(${name} ${dependency} reason)
    if(reason)
      string(APPEND failures "${name} → ${dependency}: declared, but ${reason}\n")
    endif()
  endforeach()

  foreach(folder ${folders_${name}})
    file(GLOB files "${SOURCE}/${folder}/*.cpp" "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.inc")
    foreach(file ${files})
      math(EXPR files_checked "${files_checked} + 1")
      file(RELATIVE_PATH shown "${SOURCE}" "${file}")
      file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(include ${includes})
        if(include MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          set(path "${CMAKE_MATCH_1}")
          get_filename_component(header_folder "${path}" DIRECTORY)
          if(NOT header_folder)
            continue()
          endif()
          set(owner "")
          if(DEFINED owner_of_${header_folder})
            set(owner ${owner_of_${header_folder}})
          endif()
          set(reason "")
          if(owner AND NOT owner STREQUAL name)
            edge_refused(${name} ${owner} reason)
            list(APPEND used_${name} ${owner})
          endif()
          if(reason)
            string(APPEND failures "${name} → ${owner}: ${shown} includes \"${path}\", but ${reason}\n")
          elseif(NOT header_folder IN_LIST reachable)
            if(owner)
              string(APPEND failures "${name} → ${owner}: ${shown} includes \"${path}\", but ${name} does not build on ${owner}\n")
            else()
              string(APPEND failures "${name}: ${shown} includes \"${path}\", but ${name} does not build on ${header_folder}\n")
            endif()
          elseif(owner AND NOT owner STREQUAL name AND NOT owner IN_LIST declared
                 AND NOT owner STREQUAL loader_${name})
            # Reached only through another library: the edge is real, so it is declared (and drawn).
            string(APPEND failures "${name} → ${owner}: ${shown} includes \"${path}\", but ${name} does not declare ${owner}\n")
          endif()
        elseif(include MATCHES "#[ \t]*include[ \t]*<([^>]+)>" AND NOT widgets)
          set(path "${CMAKE_MATCH_1}")
          if(path MATCHES "^QtWidgets/" OR (NOT path MATCHES "/" AND EXISTS "${WIDGET_HEADERS}/${path}"))
            string(APPEND failures "${name} → Qt Widgets: ${shown} includes <${path}>, but ${name} links no Qt Widgets\n")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()

  # Every declared library of the tree is used by an include (an edge already refused is named above).
  foreach(dependency ${declared})
    edge_refused(${name} ${dependency} reason)
    if(NOT reason AND DEFINED tier_index_${dependency} AND NOT dependency IN_LIST used_${name})
      string(APPEND failures "${name} → ${dependency}: declared, but no file of ${name} includes a header of ${dependency}\n")
    endif()
  endforeach()

  # The map draws exactly the declared links.
  if(MAP AND NOT name IN_LIST drawn_names)
    string(APPEND failures "${name}: not drawn in the map (${MAP})\n")
  elseif(MAP)
    foreach(dependency ${declared})
      if(NOT dependency IN_LIST drawn_${name})
        string(APPEND failures "${name} → ${dependency}: declared, but not drawn in the map\n")
      endif()
    endforeach()
    foreach(dependency ${drawn_${name}})
      if(NOT dependency IN_LIST declared)
        string(APPEND failures "${name} → ${dependency}: drawn in the map, but not declared\n")
      endif()
    endforeach()
  endif()
endforeach()

string(REPLACE "," ";" CORE_PROGRAMS "${CORE_PROGRAMS}")
foreach(program ${CORE_PROGRAMS})
  execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE linked RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(APPEND failures "ldd failed on ${program}\n")
  elseif(linked MATCHES "libQt6Widgets")
    string(APPEND failures "${program} → Qt Widgets: it links libQt6Widgets\n")
  endif()
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "The layering check found no files under ${SOURCE}")
endif()
if(failures)
  # One failure a line, as written (a fatal error's text is wrapped).
  string(REGEX REPLACE "\n$" "" failures "${failures}")
  message("Layering broken:\n${failures}")
  message(FATAL_ERROR "Layering broken: the edges above")
endif()
list(LENGTH names libraries)
list(LENGTH CORE_PROGRAMS programs)
message(STATUS "Layers hold: ${libraries} libraries in their tiers, ${files_checked} files, "
               "${programs} test programs without Qt Widgets")
