# The layering check on its own fixtures: `cmake -P CheckFixtures.cmake`, run by CTest as layering_fixtures.
# fixtures/tree is a small tree of three tiers (low, high, top; the module top/module loaded by top, the
# program beside/ beside top); each layer file of the table below gives its libraries their folders and
# links, and differs from holds.txt in one edge. The check must pass on holds.txt and fail on every other
# file, naming that edge and nothing else. A case may name a map beside its layer file ("layers+map"): the
# fixtures' map.md draws holds.txt's links, the other two each miss or add one.

cmake_minimum_required(VERSION 3.25)

set(here ${CMAKE_CURRENT_LIST_DIR})
# layer file|the one failure the check must report ("" for a file that must pass)
set(cases
  "holds.txt|"
  "upward_declared.txt|low → high: declared, but high (tier high) is above low (tier low)"
  "upward_include.txt|low → high: low/up/Up.cpp includes \"high/High.h\", but high (tier high) is above low (tier low)"
  "same_tier.txt|top → beside: declared, but beside (beside/) and top (top/) are beside each other in tier top"
  "module_edge.txt|top_module → beside: top/module/peek/Peek.cpp includes \"beside/Beside.h\", but beside (beside/) and top_module (top/) are beside each other in tier top"
  "neighbour.txt|high → low_widgets: high/peek/Peek.cpp includes \"low/widgets/LowView.h\", but high does not build on low_widgets"
  "core_widgets.txt|low → Qt Widgets: low/paint/Paint.cpp includes <QtWidgets/QPainter>, but low links no Qt Widgets"
  "no_tier.txt|stray is in no tier"
  "unused_declared.txt|beside → high: declared, but no file of beside includes a header of high"
  "undeclared_include.txt|high_widgets → low: high/widgets/reach/Reach.cpp includes \"low/Low.h\", but high_widgets does not declare low"
  "holds.txt+map.md|"
  "holds.txt+map_undrawn.md|top → high_widgets: declared, but not drawn in the map"
  "holds.txt+map_undeclared.md|beside → high: drawn in the map, but not declared")

set(wrong "")
foreach(case ${cases})
  string(FIND "${case}" "|" split)
  string(SUBSTRING "${case}" 0 ${split} file)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${case}" ${split} -1 expected)
  set(map "")
  if(file MATCHES "^(.+)\\+(.+)$")
    set(file ${CMAKE_MATCH_1})
    set(map ${here}/fixtures/${CMAKE_MATCH_2})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${here}/fixtures/${file} -DSOURCE=${here}/fixtures/tree
            -DWIDGET_HEADERS=${here}/fixtures/no-widget-headers -DCORE_PROGRAMS= -DMAP=${map} -P ${here}/CheckLayers.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # The failures the check listed, one a line.
  string(REGEX MATCHALL "[^\n]* → [^\n]*|[^\n]* is in no tier" reported "${output}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND wrong "${case}: must pass, but the check failed:\n${output}\n")
    endif()
  elseif(result EQUAL 0)
    string(APPEND wrong "${case}: must fail with \"${expected}\", but the check passed\n")
  elseif(NOT reported STREQUAL expected)
    string(APPEND wrong "${case}: must fail with only \"${expected}\", but the check said:\n${output}\n")
  endif()
endforeach()

if(wrong)
  message(FATAL_ERROR "The layering check misjudged its fixtures:\n${wrong}")
endif()
list(LENGTH cases count)
message(STATUS "The layering check judged its ${count} fixtures right")
