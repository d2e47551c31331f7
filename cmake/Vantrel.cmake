# Build helpers shared by every folder.

set(VANTREL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# __FILE__ names a source by its path from the project root ("img/tga_decoder.cpp"),
# so logged throw sites do not carry the build machine's folders. Sources
# reach the compiler by absolute path or, through a compiler cache that
# rewrites paths, relative to the build folder ("../img/tga_decoder.cpp"):
# both forms are mapped. A compiler cache may leave the maps out of its key:
# the define keeps it from handing back objects built without them.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/= -DVANTREL_PROJECT_FILE_NAMES=1)
file(RELATIVE_PATH VANTREL_SOURCE_FROM_BUILD ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" VANTREL_SOURCE_FROM_BUILD "${VANTREL_SOURCE_FROM_BUILD}")
if(VANTREL_SOURCE_FROM_BUILD)
  add_compile_options(-fmacro-prefix-map=${VANTREL_SOURCE_FROM_BUILD}/=)
endif()

if(VANTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VANTREL_TSAN)
  if(VANTREL_SANITIZE OR VANTREL_FUZZ)
    message(FATAL_ERROR "VANTREL_TSAN cannot be combined with VANTREL_SANITIZE or VANTREL_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vantrel_library(<name> [DEPS <targets...>])
# One static library from every .cpp/.c file of the calling folder.
function(vantrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)  # a folder that holds headers only so far
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VANTREL_WARNINGS}>)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vantrel_tests(<name> LIBS <targets...>)
# One GoogleTest executable from every .cpp file of the calling folder.
function(vantrel_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/test_env.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  # Labelled by binary, so one binary's tests can be picked (ctest -L).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES LABELS ${name})
endfunction()

# vantrel_fuzz(<name> LIBS <targets...>): fuzz/<name>.cpp as a libFuzzer target.
function(vantrel_fuzz name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# vantrel_bench(<name> LIBS <targets...>): bench/<name>.cpp as a Google Benchmark binary.
function(vantrel_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
