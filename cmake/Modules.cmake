# Shared build settings and the one helper every layer uses to declare a module.

function(cs_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CS_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(CS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CS_SANITIZE_THREAD)
  # Scenes load on a worker thread and events are raised from any thread: ThreadSanitizer watches both.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(CS_FUZZ_LIBFUZZER)
  # clang only: every library gets libFuzzer's coverage hooks, so the fuzzer sees into the code it tests.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# cs_layer_root(<layer> <out-var>)
# The include root of one layer: <build>/layers/<layer>/ holding a single link, <layer> -> the layer's source
# folder. With only its own root and those of the modules it links on its include path, a module finds
# `#include "<layer>/..."` for its layer and the layers below, and an include from a layer above finds no file.
function(cs_layer_root layer out_var)
  set(root "${CMAKE_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${layer}" "${root}/${layer}" SYMBOLIC)
  set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# cs_module(<target> DIR <folder> [DEPS <targets...>])
# A static library of every source in <folder> (recursively). New files are picked up on the next build.
# It exports the include root of its layer (the first part of <folder>); the layers below come with DEPS.
function(cs_module target)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  string(REGEX REPLACE "/.*" "" layer "${M_DIR}")
  cs_layer_root(${layer} layer_root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${M_DIR}/*.cpp")
  if(NOT sources)
    # A module that holds only headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${layer_root}")
    target_link_libraries(${target} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${layer_root}")
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  cs_apply_warnings(${target})
endfunction()

# cs_test(<target> DIR <folder under tests/> DEPS <targets...> [TIMEOUT <seconds per case, default 120>])
# One GoogleTest executable per module; each test case is registered with CTest. It sees the layers of
# what it tests and, through cs_test_support, the tests/ root for the shared fixtures.
function(cs_test target)
  cmake_parse_arguments(T "" "DIR;TIMEOUT" "DEPS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${T_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${T_DEPS} cs_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE CS_TEST_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
  cs_apply_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
