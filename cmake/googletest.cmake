# GoogleTest from Debian's sources, built in the tree for whichever compiler this
# build uses (the MinGW build needs the posix thread model and -static).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# zenko_add_test(NAME source... LIBS lib...): one GoogleTest program, run by CTest
# (under Wine through the cross-compiling emulator in the Windows build).
function(zenko_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # The JUnit file that ./zenko test adds up; a Windows program under Wine sees
  # the Linux file system through drive Z:.
  set(results ${CMAKE_BINARY_DIR}/results/${name}.xml)
  if(WIN32)
    set(results Z:${results})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:${results})
endfunction()
