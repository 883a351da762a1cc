include(GoogleTest)

# quillmar_add_test(NAME <name> LABEL <unit|gui|e2e> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <s>])
# One executable per module; every test case is registered with ctest under the label, each
# case ended after TIMEOUT seconds (default 600).
function(quillmar_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_LABEL STREQUAL "gui")
    target_link_libraries(${T_NAME} PRIVATE test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()
