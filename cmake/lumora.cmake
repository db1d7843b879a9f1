# Each library: sources under src/, public headers under include/, tests under tests/,
# benchmarks under bench/. Files are globbed so that adding one needs no edit here.

# A library may be cut into layers: SOURCES takes globs under src/ (e.g. "state/*.cpp") for a
# lower target; a later call without SOURCES in the same folder takes the files left over.
function(lumora_sources out)
  cmake_parse_arguments(ARG "" "ROOT;CLAIMED" "PATTERNS" ${ARGN})
  if(ARG_PATTERNS)
    set(files "")
    foreach(pattern ${ARG_PATTERNS})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARG_ROOT}/${pattern})
      list(APPEND files ${found})
    endforeach()
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARG_ROOT}/*.cpp)
  endif()
  get_directory_property(claimed ${ARG_CLAIMED})
  if(claimed)
    list(REMOVE_ITEM files ${claimed})
  endif()
  set_property(DIRECTORY APPEND PROPERTY ${ARG_CLAIMED} ${files})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(lumora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  lumora_sources(sources ROOT ${CMAKE_CURRENT_SOURCE_DIR}/src CLAIMED LUMORA_CLAIMED_SOURCES
                 PATTERNS ${ARG_SOURCES})
  if(NOT sources)  # headers only, for now
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  lumora_unity(${name})
endfunction()

# In the sanitized build the libraries, and the test programs that ask for it, compile in units
# of up to 18 sources: each unit instantiates the message variant and the state's types anew,
# which at -O3 with the sanitizers was most of its time (the 27 view sources: 885 s apart,
# 84 s as one unit). A source with options of its own compiles alone. Which sources share a unit
# shifts as sources come and go, so a name two sources of a target keep to themselves fails
# tools/unity-clashes rather than the build of whichever unit first holds both.
function(lumora_unity target)
  if(LUMORA_SANITIZE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 18)
    # Joined, the sources read to the compiler as headers: a coroutine frame holding a type of
    # a source's anonymous namespace is then reported as a header's type that uses one.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# One test executable per library (per layer where a library is cut, with SOURCES globs under
# tests/ as above); every GoogleTest case becomes one ctest test. A folder with tests/main.cpp
# (to register environments that end the program's threads) gives it to each of its programs
# but those marked PURE, which start no thread and use GoogleTest's own main.
# ENVIRONMENT takes one variable: the discovery step of this CMake splits a longer list.
# Test code is built for debugging, with line tables only: the sanitizers still check it and
# name its lines, it compiles over twice as fast as at -O3 -g, and the program's own code it
# tests keeps the release's level.
function(lumora_test_code target)
  if(LUMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -Og -g1)
  endif()
endfunction()

function(lumora_tests name)
  cmake_parse_arguments(ARG "PURE" "" "SOURCES;DEPS;ENVIRONMENT;PRECOMPILE" ${ARGN})
  if(NOT LUMORA_TESTS)
    return()
  endif()
  # Every executable of the folder shares its tests/main.cpp, which no glob claims.
  set(main_source ${CMAKE_CURRENT_SOURCE_DIR}/tests/main.cpp)
  set_property(DIRECTORY APPEND PROPERTY LUMORA_CLAIMED_TESTS ${main_source})
  lumora_sources(sources ROOT ${CMAKE_CURRENT_SOURCE_DIR}/tests CLAIMED LUMORA_CLAIMED_TESTS
                 PATTERNS ${ARG_SOURCES})
  if(NOT sources)
    return()
  endif()
  if(ARG_PURE OR NOT EXISTS ${main_source})
    set(main_source "")
  else()
    list(APPEND sources ${main_source})
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  lumora_test_code(${name})
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> ${ARG_PRECOMPILE})
  if(NOT main_source)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(LUMORA_SANITIZE)
    # LeakSanitizer's tracer reads a wrong range for the thread-local storage of a library
    # loaded late (libjpeg, behind Qt's JPEG plugin) and crashes at the leak check. Loaded with
    # the program, its storage is static and read right.
    target_link_libraries(${name} PRIVATE "-Wl,--push-state,--no-as-needed" JPEG::JPEG
                          "-Wl,--pop-state")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

function(lumora_benchmarks name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT LUMORA_BENCHMARKS)
    return()
  endif()
  file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  foreach(source ${bench_sources})
    get_filename_component(stem ${source} NAME_WE)
    add_executable(${name}-${stem} ${source})
    target_link_libraries(${name}-${stem} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  endforeach()
endfunction()
