# Shared helpers for module, test and benchmark targets.

# Folders that a build without the window (CORVELO_WINDOW OFF) leaves out, relative to the
# root: the benchmarks and the whole-program tests. Everything that needs GTK or WebKit leaves
# itself out when the window host is not there.
set(CORVELO_WINDOW_ONLY_DIRS "^(tests/e2e|tests/bench|bench)(/|$)")
# Folders that a build without the tests (CORVELO_TESTS OFF) leaves out.
set(CORVELO_TEST_DIRS "^(tests|bench)(/|$)")

function(corvelo_add_module_dirs)
  set(found "")
  foreach(pattern IN LISTS ARGN)
    file(GLOB lists CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${pattern}/CMakeLists.txt")
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(dir "${l}" DIRECTORY)
      if(dir MATCHES "/node_modules(/|$)" OR dir STREQUAL CMAKE_SOURCE_DIR)
        continue()
      endif()
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${dir}")
      if(NOT CORVELO_WINDOW AND rel MATCHES "${CORVELO_WINDOW_ONLY_DIRS}")
        continue()
      endif()
      if(NOT CORVELO_TESTS AND rel MATCHES "${CORVELO_TEST_DIRS}")
        continue()
      endif()
      list(FIND found "${dir}" idx)
      if(idx EQUAL -1)
        list(APPEND found "${dir}")
        add_subdirectory("${dir}")
      endif()
    endforeach()
  endforeach()
endfunction()

# corvelo_test(NAME name SOURCES a.cpp ... LIBS lib ... [SERIAL] [LABELS l ...])
# A GoogleTest executable whose cases run in a fresh temporary HOME and XDG folders.
function(corvelo_test)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvelo_test_support GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  include(GoogleTest)
  set(props "")
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${props})
endfunction()

# corvelo_bench(NAME name SOURCES a.cpp ... LIBS lib ...)
# Benchmarks land in bench-bin/ and are run, in name order, by bench/run.
function(corvelo_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()

# corvelo_embed(target FILE page.js SYMBOL kPageJs NAMESPACE ns)
# Compiles a page-side script or stylesheet into target as two constants, ns::SYMBOL (its bytes,
# NUL-terminated) and ns::SYMBOL_size; declare them where they are used with
#   extern const char SYMBOL[]; extern const std::size_t SYMBOL_size;
# The file stays a real .js or .css file that editors, linters and the syntax check see.
function(corvelo_embed target)
  cmake_parse_arguments(E "" "FILE;SYMBOL;NAMESPACE" "" ${ARGN})
  get_filename_component(input "${E_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${E_FILE}" NAME)
  string(MAKE_C_IDENTIFIER "${name}" stem)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded_${stem}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${E_SYMBOL}
            -DNAMESPACE=${E_NAMESPACE} -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding ${name}")
  target_sources(${target} PRIVATE "${output}")
endfunction()
