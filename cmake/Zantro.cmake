# A logic library of one folder: every .cpp of the folder that is not a widget file.
# Widget files end in Form.cpp, Dlg.cpp or Widget.cpp and go into the folder's UI library.
function(zantro_logic_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "(Form|Dlg|Widget|Gui)\\.cpp$")
  list(FILTER hdrs EXCLUDE REGEX "(Form|Dlg|Widget|Gui)\\.h$")
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# The widget library of one folder: its Form/Dlg/Widget/Gui files.
function(zantro_ui_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT ZANTRO_GUI)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Form.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*Dlg.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*Widget.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*Gui.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Form.h ${CMAKE_CURRENT_SOURCE_DIR}/*Dlg.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*Widget.h ${CMAKE_CURRENT_SOURCE_DIR}/*Gui.h)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Qt6::Widgets)
endfunction()

# Every source file of the GoogleTest programs and of their support libraries gets this header
# first: it makes Qt Test's checking macros a compile error (they only return from a test body).
set(ZANTRO_TEST_VORSPANN ${CMAKE_SOURCE_DIR}/tests/support/KeineQtPruefungen.h)
function(zantro_test_vorspann target)
  target_compile_options(${target} PRIVATE "SHELL:-include ${ZANTRO_TEST_VORSPANN}")
endfunction()

# The ctest entries of one test program. With TEILE n > 1 the program runs as n entries, each a
# GoogleTest shard (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX: every n-th test), so that ctest -j
# spreads a long program over several processors; the entries are named <name>:1 .. <name>:n.
function(zantro_test_eintragen name label teile)
  set(umgebung "LC_ALL=C;QT_QPA_PLATFORM=offscreen;ZANTRO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(teile LESS_EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 900 ENVIRONMENT "${umgebung}")
    return()
  endif()
  math(EXPR letzter "${teile} - 1")
  foreach(i RANGE ${letzter})
    math(EXPR nummer "${i} + 1")
    add_test(NAME ${name}:${nummer} COMMAND ${name})
    # A split program is a long one: ctest starts its shards first (before it knows their times).
    set_tests_properties(${name}:${nummer} PROPERTIES LABELS ${label} TIMEOUT 900 COST ${teile}
      ENVIRONMENT "${umgebung};GTEST_TOTAL_SHARDS=${teile};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# One test program per test folder: every *_test.cpp (GoogleTest, logic only) goes into
# <name>, every *_guitest.cpp (GoogleTest with a QApplication, offscreen) into <name>_gui.
# TEILE / GUITEILE: how many ctest entries each program is split into (see above).
function(zantro_tests name)
  cmake_parse_arguments(ARG "" "TEILE;GUITEILE" "LIBS;GUILIBS" ${ARGN})
  if(NOT ARG_TEILE)
    set(ARG_TEILE 1)
  endif()
  if(NOT ARG_GUITEILE)
    set(ARG_GUITEILE 1)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zantro_testsupport GTest::gtest GTest::gmock)
    zantro_test_vorspann(${name})
    zantro_test_eintragen(${name} logic ${ARG_TEILE})
  endif()
  file(GLOB guisrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_guitest.cpp)
  if(guisrcs AND ZANTRO_GUI)
    add_executable(${name}_gui ${guisrcs})
    target_link_libraries(${name}_gui PRIVATE ${ARG_LIBS} ${ARG_GUILIBS} zantro_testsupport_gui GTest::gtest GTest::gmock)
    zantro_test_vorspann(${name}_gui)
    zantro_test_eintragen(${name}_gui gui ${ARG_GUITEILE})
  endif()
endfunction()
