# Helpers that give every library, test and benchmark the same shape.

# quillfern_library(<name> [UI] SOURCES ... LIBS ...)
# One library per folder. A UI library links wxWidgets and uses the shared
# precompiled wx header; an engine library must never see wx.
function(quillfern_library name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;LIBS" ${ARGN})
  quillfern_record_layer_links(${name} ${ARG_LIBS})
  if(NOT ARG_SOURCES)
    # A folder whose code has not been written yet still names its target,
    # so the libraries that will need it can already link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_UI)
    target_link_libraries(${name} PUBLIC quillfern_wx)
    target_precompile_headers(${name} REUSE_FROM quillfern_wx_pch)
  endif()
endfunction()

# quillfern_program(<name> SOURCES ... LIBS ...)
# The program's executable, a wx target of its folder's layer.
function(quillfern_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  quillfern_record_layer_links(${name} ${ARG_LIBS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM quillfern_wx_pch)
endfunction()

# Remembers which folder a target of the program belongs to and which of the
# project's libraries it links, for the architecture test's layer check.
function(quillfern_record_layer_links name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(own_libs "")
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^quillfern_")
      list(APPEND own_libs ${lib})
    endif()
  endforeach()
  list(JOIN own_libs " " own_libs)
  set_property(GLOBAL APPEND PROPERTY QUILLFERN_LAYER_LINKS "${folder}|${name}|${own_libs}")
endfunction()

# Writes the layer order and every recorded target as lines of the form
# "layer <folder>" and "target <folder> <name>: <libraries>".
function(quillfern_write_layer_table path)
  set(text "")
  foreach(folder IN LISTS QUILLFERN_LAYERS)
    string(APPEND text "layer ${folder}\n")
  endforeach()
  get_property(links GLOBAL PROPERTY QUILLFERN_LAYER_LINKS)
  foreach(entry IN LISTS links)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 folder)
    list(GET fields 1 name)
    list(GET fields 2 libs)
    string(APPEND text "target ${folder} ${name}: ${libs}\n")
  endforeach()
  file(WRITE ${path}.new "${text}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

# quillfern_test(<name> [UI] SOURCES ... LIBS ... [SCREENS <size>[@<scale>]...])
# One GoogleTest executable per subsystem. UI tests run under Xvfb and carry
# the CTest label "ui". With SCREENS a UI program runs whole once per screen
# (e.g. 1366x768x24, or 2732x1536x24@2 for a device scale of 2), each time
# on a display of that size with a window manager, as one CTest test named
# <name>.<screen>.
# quillfern_clipboard_tests(<out> <sources>...)
# A gtest filter of the tests that may touch the clipboard: every test of a
# source file that names the clipboard, the Copy, Cut or Paste commands or
# their stock ids, and any test with "Clipboard" in its name.
function(quillfern_clipboard_tests out)
  set(names "*Clipboard*")
  foreach(source IN LISTS ARGN)
    if(NOT EXISTS ${source})
      continue()
    endif()
    file(READ ${source} text)
    if(NOT text MATCHES "Clipboard|kCmdEdit(Copy|Cut|Paste)|wxID_(COPY|CUT|PASTE)")
      continue()
    endif()
    string(REGEX MATCHALL "TEST(_F)?\\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\\)" tests "${text}")
    foreach(test IN LISTS tests)
      string(REGEX REPLACE "TEST(_F)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)" "\\2.\\3" test "${test}")
      string(APPEND names ":${test}")
    endforeach()
    # The list follows the sources: a changed file re-runs the scan.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(quillfern_test name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;LIBS;SCREENS" ${ARGN})
  # Every test program's main gives it a home and a temporary folder of its
  # own, however it is run.
  if(ARG_UI)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/WxTestMain.cpp)
  else()
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/EngineTestMain.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUILLFERN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLFERN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_UI)
    target_link_libraries(${name} PRIVATE quillfern_wx PkgConfig::GTK3)
    target_precompile_headers(${name} REUSE_FROM quillfern_wx_pch)
    # Every test program, the listing of its tests included, runs on an X
    # display of its own: tests side by side never take each other's focus,
    # pointer or clipboard. The tests that touch the clipboard also take it
    # in turn, whatever their names (see quillfern_clipboard_tests), for runs
    # on one shared display.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/own_display.sh)
    # The windows find their toolbar and tab icons beside the program, as
    # in the installed program, so screenshots show them.
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_BINARY_DIR}/icons $<TARGET_FILE_DIR:${name}>/icons VERBATIM)
    add_dependencies(${name} quillfern_icons)
    if(ARG_SCREENS)
      foreach(screen IN LISTS ARG_SCREENS)
        string(REPLACE "@" ";" parts "${screen}")
        list(GET parts 0 size)
        set(environment "QUILLFERN_TEST_SCREEN=${size}" "QUILLFERN_TEST_WINDOW_MANAGER=openbox")
        list(LENGTH parts count)
        if(count GREATER 1)
          list(GET parts 1 scale)
          list(APPEND environment "GDK_SCALE=${scale}")
        endif()
        add_test(NAME ${name}.${screen} COMMAND ${name})
        set_tests_properties(${name}.${screen} PROPERTIES LABELS ui ENVIRONMENT "${environment}")
      endforeach()
      return()
    endif()
    quillfern_clipboard_tests(clipboard_filter ${ARG_SOURCES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${clipboard_filter}" PROPERTIES LABELS ui)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${clipboard_filter}" PROPERTIES LABELS ui RESOURCE_LOCK x_clipboard)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine)
  endif()
endfunction()
