# plectrona_library(<name> [DIR <dir>] [DEPS <targets>...])
# A static library of every .cpp/.h in DIR (default: the current folder, not recursive).
function(plectrona_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# plectrona_test(<name> SOURCES <files>... DEPS <targets>... [GUI])
# One GoogleTest program; GUI tests get a QApplication on the offscreen platform.
function(plectrona_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE plectrona_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE plectrona_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Through env: a discovered test's ENVIRONMENT property keeps only the first of several variables.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name}
    XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/${name} PLECTRONA_MIDI_DEVICE=recording
    PLECTRONA_USER_DATA=${CMAKE_BINARY_DIR}/test-data/${name}/program)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/${name};PLECTRONA_MIDI_DEVICE=recording")
endfunction()
