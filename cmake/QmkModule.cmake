# qmk_include_root(<target>)
# A folder's headers are reached as "<folder under src>/<header>" ("core/AppState.h",
# "platform/dbf/Table.h") only through the target that builds the folder: each library gets an
# include root of its own in the build tree, holding one link to its folder and nothing else.
# Whoever links the library sees its headers; whoever does not, cannot include them, so a folder
# uses only the folders it links.
function(qmk_include_root target)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(_root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(_parent ${_root}/${_rel} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_rel} SYMBOLIC)
  set(${target}_INCLUDE_ROOT ${_root} PARENT_SCOPE)
endfunction()

# qmk_module(<target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [EXCLUDE <file names>...])
# One library target per source folder, made of every .cpp/.h/.ui in it except the
# files named by EXCLUDE. A folder without sources yet becomes an interface target so
# that others can name it.
# DEPS are the libraries the folder's headers include: whoever includes those headers needs them
# too, so they are linked PUBLIC. PRIVATE_DEPS are the libraries only its sources include: they
# stay the folder's own, so a folder that uses one without listing it cannot find its headers.
function(qmk_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(_skip ${ARG_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_skip})
  endforeach()
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(_cpp)
    add_library(${target} STATIC ${_src})
    # moc looks at a target's headers again only when one it already knows changes. CMake runs
    # again whenever the folder's list of files changes (CONFIGURE_DEPENDS); then a changed list
    # makes moc look again, so a header added to the folder reaches it while an unchanged tree
    # builds nothing.
    set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    set(_old_list "")
    if(EXISTS ${_list_file})
      file(READ ${_list_file} _old_list)
    endif()
    if(NOT _old_list STREQUAL "${_src}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
      file(WRITE ${_list_file} "${_src}")
    endif()
    qmk_include_root(${target})
    target_include_directories(${target} PUBLIC ${${target}_INCLUDE_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    qmk_include_root(${target})
    target_include_directories(${target} INTERFACE ${${target}_INCLUDE_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QMK_INCLUDE_ROOTS ${${target}_INCLUDE_ROOT})
endfunction()

# qmk_gtest(<name> SOURCES <files>... LIBS <targets>...)
# A GoogleTest executable with the shared main (QApplication on the offscreen
# platform), registered with CTest test by test.
function(qmk_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qmk_testsupport ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(_props TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${_props})
endfunction()
