# Helpers for the test folders.
#
# tarnel_add_test(NAME name SOURCES ... LIBS ...)
#   A QTest executable registered with ctest under its own name.
# tarnel_add_qml_test(NAME name SOURCES setup.cpp QML_DIR dir LIBS ...)
#   A Qt Quick Test executable; one ctest entry per tst_*.qml file in QML_DIR.
#
# TIMEOUT (seconds, 300 unless given) only ends a suite that hangs: it is far above a suite's time
# in the checked build with the machine loaded beside it, and waits inside the suites are on
# conditions.

function(tarnel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE TARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

function(tarnel_add_qml_test)
  # OWN_DISPLAY: the tests (file names without .qml) that run on an X server of their own, where
  # what they check depends on no other window on the screen.
  cmake_parse_arguments(T "" "NAME;QML_DIR;TIMEOUT" "SOURCES;LIBS;OWN_DISPLAY" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::QuickTest Qt6::Quick Qt6::Qml ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    QUICK_TEST_SOURCE_DIR="${T_QML_DIR}" TARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  file(GLOB qml_tests RELATIVE ${T_QML_DIR} CONFIGURE_DEPENDS ${T_QML_DIR}/tst_*.qml)
  foreach(qml ${qml_tests})
    get_filename_component(base ${qml} NAME_WE)
    if(base IN_LIST T_OWN_DISPLAY)
      add_test(NAME ${T_NAME}_${base}
               COMMAND ${PROJECT_SOURCE_DIR}/tests/desktop/own-display $<TARGET_FILE:${T_NAME}> -input ${T_QML_DIR}/${qml})
    else()
      add_test(NAME ${T_NAME}_${base} COMMAND ${T_NAME} -input ${T_QML_DIR}/${qml})
    endif()
    set_tests_properties(${T_NAME}_${base} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endforeach()
endfunction()
