# GoogleTest from Debian's sources, built with the cross compiler, and the
# helper that registers one test executable with ctest.
set(LOBBY_GTEST_SOURCE /usr/src/googletest CACHE PATH "googletest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${LOBBY_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(GoogleTest)

# lobby_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [DEPENDS ...] [LOCK <resource>])
# Builds a test executable (with the shared test support linked in) and
# registers each of its cases with ctest.
# Cases are listed when ctest runs (under Wine), not at build time.
# LABELS "display" marks tests that need a real display (Xvfb).
# LOCK names a resource its cases never share with other tests holding it
# (ctest's RESOURCE_LOCK), for what is one per session, as the lobby's
# single-instance name.
function(lobby_test name)
    cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE lobby_options lobby_test_support ${T_LIBS} gtest gmock)
    if(T_DEPENDS)
        add_dependencies(${name} ${T_DEPENDS})
    endif()
    set(labels ${T_LABELS})
    list(APPEND labels headless)
    if("display" IN_LIST T_LABELS)
        list(REMOVE_ITEM labels headless)
    endif()
    set(lock)
    if(T_LOCK)
        set(lock RESOURCE_LOCK ${T_LOCK})
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" TIMEOUT 120 ${lock})
endfunction()
