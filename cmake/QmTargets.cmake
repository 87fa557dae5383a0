include(QmIncludeCheck)

# qm_library(NAME DEPS... [EXTRA_DIRS...]): one static library from every .cpp of the calling
# folder and of its EXTRA_DIRS, but main.cpp, which is a program's entry. DEPS are exactly the
# libraries whose headers its files include (the include check holds it to that).
function(qm_library name)
  cmake_parse_arguments(QL "" "" "DEPS;EXTRA_DIRS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(folders ${folder})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(d IN LISTS QL_EXTRA_DIRS)
    list(APPEND folders ${folder}/${d})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  qm_own_headers(${name} ${folders})
  qm_check_includes(${name} EXACT ${files})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${QL_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${QL_DEPS})
  endif()
endfunction()

# qm_test_folder(DEPS... [GUI_DEPS...]): one test program per *_test.cpp of the calling folder. Each
# links DEPS, the library the folder tests with what its tests need beside it, and no more, so that
# a test cannot reach up the layers; a program labelled gui links GUI_DEPS as well (such a test
# mostly runs its part inside the application). A program's name is the folder's path under tests/
# with "_" for "/", then the file's stem, less the folder's name where the stem starts with it:
# tests/ui/view/view_layout_test.cpp makes ui_view_layout_test.
# A file declares its CTest labels on a line "// test-labels: threads gui".
# Every program reports a test of its own that stalls (qm_test_watch); one labelled gui starts an X
# server of its own (qm_test_xserver), so such tests run side by side like the others.
function(qm_test_folder)
  cmake_parse_arguments(QT "" "" "DEPS;GUI_DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${path})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^${folder}_" "" stem ${stem})
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${QT_DEPS} qm_test_support qm_test_watch GTest::gtest GTest::gmock
      GTest::gtest_main)
    qm_check_includes(${exe} ${src})
    file(STRINGS ${src} label_lines REGEX "^// test-labels:")
    set(labels ${prefix})
    if(label_lines)
      string(REGEX REPLACE "^// test-labels:[ ]*" "" extra "${label_lines}")
      separate_arguments(extra)
      list(APPEND labels ${extra})
    endif()
    if("gui" IN_LIST labels)
      target_link_libraries(${exe} PRIVATE ${QT_GUI_DEPS} qm_test_xserver qm_test_support_x)
    endif()
    # gtest_discover_tests flattens list-valued properties, so they are set by a script that
    # ctest runs after the discovery, on the test names it found.
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_LIST ${exe}_TESTS)
    set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_props.cmake)
    file(WRITE ${props_file}
      "if(${exe}_TESTS)\n"
      "  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\" TIMEOUT 120\n"
      "    ENVIRONMENT \"QM_SOURCE_DIR=${PROJECT_SOURCE_DIR};QM_BINARY_DIR=${PROJECT_BINARY_DIR}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
  endforeach()
endfunction()
