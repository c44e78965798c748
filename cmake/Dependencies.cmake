# Every outside library comes from Debian 12's packages (scripts/setup.sh).
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(TIFF REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

if(QUILLFERN_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

if(QUILLFERN_BUILD_UI)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS stc aui core base)
  include(${wxWidgets_USE_FILE})
  # One interface target carrying wx's flags, and one tiny library whose
  # precompiled header every wx target reuses.
  add_library(quillfern_wx INTERFACE)
  target_include_directories(quillfern_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(quillfern_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(quillfern_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(quillfern_wx INTERFACE ${wxWidgets_LIBRARIES})
  add_library(quillfern_wx_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/wx_pch.cpp)
  target_link_libraries(quillfern_wx_pch PUBLIC quillfern_wx)
  target_precompile_headers(quillfern_wx_pch PRIVATE
    <wx/wx.h> <wx/stc/stc.h> <string> <vector> <memory> <functional>)
endif()
