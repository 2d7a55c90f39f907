# The targets of the tree and the rules they keep. docs/ARCHITECTURE.md is the map; this file makes it hold.
#
# A library is the .cpp, .h and .inc files of one folder (and of the subfolders it names), so adding a file
# needs no edit here. It exposes only its own headers: they are linked into a folder of their own in the
# build tree, under their path from the project root ("common/IniNode.h"), and that folder is the
# library's only public include folder. A library therefore sees the headers of what it links and nothing
# else: a lower library that includes a higher one's header, or a core library that includes a widget
# header, fails to compile.

# The precompiled headers of every library and test program: the Qt and standard headers that nearly
# every translation unit of the tree includes. A header that pulls in a large library (the JSON library,
# GoogleTest, Qt Widgets) is added per target by the targets that use it everywhere.
set(QUILLMATE_CORE_PCH
  <QByteArray> <QString> <QStringList> <QList> <QMap> <QHash> <QVariant> <QFile> <QDir> <QFileInfo>
  <QDateTime> <QObject>
  <algorithm> <atomic> <cstdint> <functional> <map> <memory> <mutex> <optional> <set> <string> <utility>
  <vector>)

# The core PCH is compiled once, by a target of its own with the flags every core library has, and every
# library without headers of its own to add reuses it: a PCH costs as much as a dozen translation units to
# build. (GCC checks that the flags agree and says so under -Winvalid-pch when they do not.)
add_library(quillmate_core_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/SharedPch.cpp)
set_target_properties(quillmate_core_pch PROPERTIES AUTOMOC OFF)
# Qt Core only: a library that also links Qt Gui may use a PCH built without it, not the other way round.
target_link_libraries(quillmate_core_pch PRIVATE Qt6::Core)
target_precompile_headers(quillmate_core_pch PRIVATE ${QUILLMATE_CORE_PCH})

# The precompiled header of every widgets library: the core one plus the widget classes that most window
# files include. Compiled once, like the core PCH, by a target with the flags every widgets library has.
set(QUILLMATE_WIDGETS_PCH
  ${QUILLMATE_CORE_PCH} <QWidget> <QDialog> <QLabel> <QPushButton> <QBoxLayout> <QMenu> <QApplication>
  <QTimer> <QPainter>)
add_library(quillmate_widgets_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/SharedPch.cpp)
set_target_properties(quillmate_widgets_pch PROPERTIES AUTOMOC OFF)
target_link_libraries(quillmate_widgets_pch PRIVATE Qt6::Widgets)
target_precompile_headers(quillmate_widgets_pch PRIVATE ${QUILLMATE_WIDGETS_PCH})

# How test programs are compiled (see quillmate_tests).
set(QUILLMATE_TEST_COMPILE_OPTIONS -O0 -g1)

# Gives `target` the PCH of `shared` (a target above) when the compiler checks a reused PCH against the
# using file's flags and falls back quietly (GCC, under -Winvalid-pch); otherwise (clang, which refuses a
# PCH built with other macros) a PCH of its own of the same headers.
function(quillmate_shared_pch target shared)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${shared})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Links the headers among `files` into the staged include folder of `target` and makes that folder the
# target's include folder (PUBLIC, or the given scope).
function(quillmate_stage_headers target scope)
  set(stage ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${stage})
  foreach(file ${ARGN})
    if(file MATCHES "\\.(h|inc)$")
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
      get_filename_component(folder ${stage}/${relative} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${file} ${stage}/${relative} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${stage})
endfunction()

# The sources of the current folder and of the named subfolders; a folder's main.cpp is its program's
# entry point, never part of a library.
function(quillmate_folder_sources out)
  set(sources)
  foreach(folder "." ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.inc)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The tiers of the tree, lowest first; docs/ARCHITECTURE.md draws them. Each names the folders whose
# libraries sit in it (a library takes the tier of the longest folder that holds it). A library builds only
# on libraries of lower tiers; within its own tier only on a library of its own top-level folder (a
# folder's widgets library on its core library, a module on the library that loads it), so two folders of
# one tier never see each other. The `layering` test holds every library to this. A new folder gets its
# tier here before it builds: a library outside every tier stops the configuration.
set(QUILLMATE_TIERS
  "platform=platform"
  "common=common"
  # The product-server client builds on common only, beside the SQLite access layer.
  "dbcommon=dbcommon,zvclient"
  "database=database"
  "Network=Network"
  # The goods workspace: its model (app/core) and the controls and dialogs the features share
  # (app/widgets).
  "workspace=app"
  # The features, side by side over the workspace: none sees another.
  "features=goodscsv,maintenance,goodseditor,batchedit,goodssync,printing"
  # Trade management, over printing (it opens the print dialogs and prints with its engine).
  "TradeManager=TradeManager"
  # The two programs, beside each other.
  "shell=shell,mendora")

# Sets `out` to "<index>:<name>" of the tier of `folder` (relative to the project root); empty when no
# tier holds it.
function(quillmate_tier_of folder out)
  set(found "")
  set(found_length -1)
  set(index 0)
  foreach(tier ${QUILLMATE_TIERS})
    string(REPLACE "=" ";" parts "${tier}")
    list(GET parts 0 tier_name)
    list(GET parts 1 tier_folders)
    string(REPLACE "," ";" tier_folders "${tier_folders}")
    foreach(tier_folder ${tier_folders})
      string(LENGTH "${tier_folder}" length)
      if((folder STREQUAL tier_folder OR folder MATCHES "^${tier_folder}/") AND length GREATER found_length)
        set(found "${index}:${tier_name}")
        set(found_length ${length})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Remembers a library for the layering check (tests/layering): its tier, its folders (relative to the
# project root, the first one giving the tier), the libraries it builds on and, for a module, the library
# that loads it.
function(quillmate_record_layer name folders depends)
  cmake_parse_arguments(ARG "" "LOADER" "" ${ARGN})
  list(GET folders 0 main_folder)
  quillmate_tier_of(${main_folder} tier)
  if(NOT tier)
    message(FATAL_ERROR "${name} (${main_folder}/) is in no tier: give its folder one in QUILLMATE_TIERS "
                        "(cmake/QuillmateTargets.cmake) and in the map of docs/ARCHITECTURE.md")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLMATE_LAYERS ${name})
  set_property(GLOBAL PROPERTY QUILLMATE_LAYER_${name}_TIER ${tier})
  set_property(GLOBAL PROPERTY QUILLMATE_LAYER_${name}_FOLDERS ${folders})
  set_property(GLOBAL PROPERTY QUILLMATE_LAYER_${name}_DEPENDS ${depends})
  set_property(GLOBAL PROPERTY QUILLMATE_LAYER_${name}_LOADER "${ARG_LOADER}")
endfunction()

# Sets `out` to the targets named after `out` and every one they build on, directly or through others, as
# the libraries recorded their DEPENDS, nearest first. Targets that are no library of the tree (Qt's, the
# system's) stand in it as they were named; nothing is recorded of what they link.
function(quillmate_reached out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_property(depends GLOBAL PROPERTY QUILLMATE_LAYER_${current}_DEPENDS)
    list(APPEND pending ${depends})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Writes the layers the check reads, one line per library:
#   name|tier|folders|declared|reachable|widgets|loader
# tier is "<index>:<name>", lowest 0; declared the libraries of the tree it names in DEPENDS; reachable the
# folders of those it builds on, directly or through others, its own included (and for a module its
# loader's); widgets whether Qt Widgets is among them; loader, for a module, the library that loads it.
# Called once all libraries are declared.
function(quillmate_write_layers file)
  get_property(layers GLOBAL PROPERTY QUILLMATE_LAYERS)
  set(text "")
  foreach(name ${layers})
    get_property(own GLOBAL PROPERTY QUILLMATE_LAYER_${name}_FOLDERS)
    get_property(tier GLOBAL PROPERTY QUILLMATE_LAYER_${name}_TIER)
    get_property(loader GLOBAL PROPERTY QUILLMATE_LAYER_${name}_LOADER)
    get_property(direct GLOBAL PROPERTY QUILLMATE_LAYER_${name}_DEPENDS)
    set(declared)
    foreach(dependency ${direct})
      if(dependency IN_LIST layers)
        list(APPEND declared ${dependency})
      endif()
    endforeach()
    quillmate_reached(seen ${name})
    set(widgets 0)
    set(reachable)
    foreach(other ${seen})
      if(other MATCHES "^Qt6::(Widgets|WebEngineWidgets)$")
        set(widgets 1)
      elseif(other IN_LIST layers)
        get_property(folders GLOBAL PROPERTY QUILLMATE_LAYER_${other}_FOLDERS)
        list(APPEND reachable ${folders})
      endif()
    endforeach()
    # A module sees its loader's headers.
    if(loader)
      get_property(folders GLOBAL PROPERTY QUILLMATE_LAYER_${loader}_FOLDERS)
      list(APPEND reachable ${folders})
    endif()
    string(JOIN "," own_text ${own})
    string(JOIN "," declared_text ${declared})
    string(JOIN "," reachable_text ${reachable})
    string(APPEND text "${name}|${tier}|${own_text}|${declared_text}|${reachable_text}|${widgets}|${loader}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# quillmate_module(<target> FOLDER <subfolder> LOADER <library> DEPENDS <target>...)
# A module made of one subfolder of the current folder, which `LOADER` loads at run time: it sees the
# loader's headers (the interface it implements) but links none of it, since its symbols of the program's
# libraries resolve to the loading program's. DEPENDS are what it links itself; like the loader's own, they
# must sit below the loader's tier.
function(quillmate_module name)
  cmake_parse_arguments(ARG "" "FOLDER;LOADER" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.h)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  quillmate_record_layer(${name} "${folder}" "${ARG_DEPENDS}" LOADER ${ARG_LOADER})
  add_library(${name} MODULE ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_include_directories(${name} PRIVATE ${PROJECT_BINARY_DIR}/include/${ARG_LOADER})
endfunction()

# quillmate_library(<target> [SUBFOLDERS <folder>...] [PCH <header>...] DEPENDS <target>...)
# One static library of the current folder. DEPENDS are the libraries it builds on; they must sit below it.
# A widgets library says `PCH <QWidget>` and reuses the widgets PCH; other PCH headers give the library a
# PCH of its own (core headers plus those), which costs a dozen translation units: only where it pays.
function(quillmate_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SUBFOLDERS;PCH" ${ARGN})
  quillmate_folder_sources(sources ${ARG_SUBFOLDERS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(folders ${folder})
  foreach(sub ${ARG_SUBFOLDERS})
    list(APPEND folders ${folder}/${sub})
  endforeach()
  quillmate_record_layer(${name} "${folders}" "${ARG_DEPENDS}")
  if(NOT sources)
    # A folder made ready for code still to come: linkable already, holding nothing.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  quillmate_stage_headers(${name} PUBLIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(ARG_PCH STREQUAL "<QWidget>")
    quillmate_shared_pch(${name} quillmate_widgets_pch ${QUILLMATE_WIDGETS_PCH})
  elseif(ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${QUILLMATE_CORE_PCH} ${ARG_PCH})
  else()
    quillmate_shared_pch(${name} quillmate_core_pch ${QUILLMATE_CORE_PCH})
  endif()
endfunction()

# Sets `out` to TRUE when one of the libraries `depends` is `library` or builds on it, directly or through
# others (as recorded for the layering check).
function(quillmate_builds_on out library)
  quillmate_reached(reached ${ARGN})
  if(library IN_LIST reached)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# How a test program runs whole (label `whole`): every test in one process, in an order of its own each run,
# twice, so that a test finds what the tests before it left, in any order, and the second round finds what
# the whole first one left.
set(QUILLMATE_WHOLE_RUN --gtest_shuffle --gtest_repeat=2)

# The tests of one folder: tests/<folder>/*.cpp become one executable, labelled with the folder for
# `ctest -L <folder>`. By default each test runs as its own process, so process-wide objects start fresh.
# ONE_PROCESS runs the whole executable as one test, for suites that share something costly to start
# (the stand-in marketplace): start it once in a testing::Environment. Every program also runs whole, shuffled
# and repeated (label `whole`): a per-test program in an entry of its own, a ONE_PROCESS program in its one
# entry. LABEL gives another label than the folder's name, so that e.g. tests/network_live (one process,
# against the stand-in marketplace) and tests/network (one process per test) both answer `ctest -L network`. WIDGETS gives the suite the
# widget test support (a QApplication and the recording UI services); without it the suite runs on a
# QCoreApplication and links no widget module; GUI gives it a QGuiApplication instead (fonts and paint
# devices, still no widget module). ONLY_WITH <file> builds the executable always but runs it
# (as one test) only where the file exists when ctest starts: for suites against a program that only some
# machines build (`make bench` builds the peer sqlite3, CI does not).
function(quillmate_tests folder)
  cmake_parse_arguments(ARG "ONE_PROCESS;WIDGETS;GUI" "LABEL;ONLY_WITH" "DEPENDS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${folder})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(target test_${folder})
  add_executable(${target} ${sources})
  if(ARG_WIDGETS)
    set(support testmain_widgets)
  elseif(ARG_GUI)
    set(support testmain_gui)
    set_property(GLOBAL APPEND PROPERTY QUILLMATE_CORE_TEST_PROGRAMS "$<TARGET_FILE:${target}>")
  else()
    set(support testmain)
    set_property(GLOBAL APPEND PROPERTY QUILLMATE_CORE_TEST_PROGRAMS "$<TARGET_FILE:${target}>")
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} ${support} GTest::gtest GTest::gmock)
  # What a test leaves in a library the support library does not link goes after every test too
  # (support/LeftoverReset.h): the internet session's cookies, the workspace's installed services.
  foreach(reset "network=network/NetworkLeftovers.cpp" "workspace_core=workspace/ForgetWorkspaceServices.cpp")
    string(REPLACE "=" ";" reset "${reset}")
    list(GET reset 0 library)
    list(GET reset 1 file)
    quillmate_builds_on(linked ${library} ${ARG_DEPENDS})
    if(linked)
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/${file})
      set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/${file} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # One PCH for all test programs (tests/CMakeLists.txt, quillmate_tests_pch).
  quillmate_shared_pch(${target} quillmate_tests_pch ${QUILLMATE_CORE_PCH} <gtest/gtest.h> <gmock/gmock.h>)
  # Test code is compiled for the compiler's speed, not its own: the code under test comes optimised from
  # its libraries, while test bodies full of assertion templates cost about twice as much to optimise as
  # to compile. Its debug information is line tables only (QUILLMATE_TEST_COMPILE_OPTIONS), enough for
  # the back trace of a failing test; the libraries under test keep theirs.
  target_compile_options(${target} PRIVATE ${QUILLMATE_TEST_COMPILE_OPTIONS})
  # The test files of a folder are compiled a few at a time in one translation unit: each one alone would
  # spend most of its time on the same test-framework and Qt templates. So a test file's names at file
  # scope (anonymous namespace included) must not clash with those of the other files of its folder.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(ARG_ONLY_WITH)
    # Read by ctest at each start, so the suite comes and goes with the file without a new configure.
    set(register ${CMAKE_CURRENT_BINARY_DIR}/${target}_register.cmake)
    file(GENERATE OUTPUT ${register} CONTENT
      "if(EXISTS \"${ARG_ONLY_WITH}\")
  add_test(${target} \"$<TARGET_FILE:${target}>\" ${QUILLMATE_WHOLE_RUN})
  set_tests_properties(${target} PROPERTIES LABELS \"${ARG_LABEL};whole\" TIMEOUT 1800)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${register})
  elseif(ARG_ONE_PROCESS)
    # Its one run is the whole run, shuffled and repeated.
    add_test(NAME ${target} COMMAND ${target} ${QUILLMATE_WHOLE_RUN})
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABEL};whole" TIMEOUT 1200)
  else()
    # Each test gets a time-out like a whole suite's: one that hangs (a modal window opened by mistake
    # waits for an answer nobody gives) fails instead of holding the run.
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300)
    # And the whole program in one process: what one test leaves in the process must not decide another.
    add_test(NAME ${target}_whole COMMAND ${target} ${QUILLMATE_WHOLE_RUN})
    set_tests_properties(${target}_whole PROPERTIES LABELS whole TIMEOUT 1200)
  endif()
endfunction()
