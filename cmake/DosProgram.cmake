# One function adds a program of the virtual PC, one turns a picture source
# into an array, one adds a test executable.

# dos_art(OUT_VAR SOURCE): generate a .cpp with the array of a text-art picture.
function(dos_art out_var source)
  get_filename_component(base ${source} NAME_WE)
  get_filename_component(abs ${source} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/art/${base}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/art
    COMMAND artc ${abs} ${out}
    DEPENDS artc ${abs}
    COMMENT "Converting picture ${source}")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# add_dos_program(NAME MAIN function HEADER file SOURCES ... [ART ...] [LIBS ...])
#   A library NAME_lib of the program's own code (tests link it) and the
#   executable NAME in build/bin, whose host main() starts the virtual PC and
#   runs MAIN, declared in HEADER.
function(add_dos_program name)
  cmake_parse_arguments(P "" "MAIN;HEADER" "SOURCES;ART;LIBS" ${ARGN})
  set(art_sources)
  foreach(art ${P_ART})
    dos_art(generated ${art})
    list(APPEND art_sources ${generated})
  endforeach()
  add_library(${name}_lib STATIC ${P_SOURCES} ${art_sources})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC vpc nusk ${P_LIBS})
  set(PROGRAM_NAME ${name})
  set(PROGRAM_MAIN ${P_MAIN})
  set(PROGRAM_HEADER ${P_HEADER})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program_entry.cpp.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}_entry.cpp @ONLY)
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_entry.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib vpc)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  set_property(GLOBAL APPEND PROPERTY DOS_PROGRAMS ${name})
endfunction()

# add_dos_test(NAME SOURCES ... [LIBS ...]): a GoogleTest executable whose
# tests CTest runs one by one.
function(add_dos_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vpc_testing GTest::gtest_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "DEMO_BIN=${PROJECT_BINARY_DIR}/bin;DEMO_SOURCE=${PROJECT_SOURCE_DIR}")
endfunction()
