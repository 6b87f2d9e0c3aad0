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

# One test program per test folder: every *_test.cpp (GoogleTest, logic only) goes into
# <name>, every *_guitest.cpp (GoogleTest with a QApplication, offscreen) into <name>_gui.
function(zantro_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;GUILIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zantro_testsupport GTest::gtest GTest::gmock)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS logic TIMEOUT 900
      ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen;ZANTRO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
  file(GLOB guisrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_guitest.cpp)
  if(guisrcs AND ZANTRO_GUI)
    add_executable(${name}_gui ${guisrcs})
    target_link_libraries(${name}_gui PRIVATE ${ARG_LIBS} ${ARG_GUILIBS} zantro_testsupport_gui GTest::gtest GTest::gmock)
    add_test(NAME ${name}_gui COMMAND ${name}_gui)
    set_tests_properties(${name}_gui PROPERTIES LABELS gui TIMEOUT 900
      ENVIRONMENT "LC_ALL=C;QT_QPA_PLATFORM=offscreen;ZANTRO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
