include(GoogleTest)

# quillmar_add_test(NAME <name> LABEL <unit|gui|e2e> SOURCES <files...> [LIBS <libs...>])
# One executable per module; every test case is registered with ctest under the label.
function(quillmar_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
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
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 600)
endfunction()
