# Shared build conventions: one static library and one test binary per folder.

# Adds a folder that has a CMakeLists.txt, once (a later mention of it is skipped).
function(velmo_add_folder dir)
  get_property(added GLOBAL PROPERTY VELMO_ADDED_FOLDERS)
  if(dir IN_LIST added OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMO_ADDED_FOLDERS ${dir})
  add_subdirectory(${dir})
endfunction()

# Adds every folder directly below dir that has a CMakeLists.txt, in name order.
function(velmo_add_folders_below dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${child})
      velmo_add_folder(${child})
    endif()
  endforeach()
endfunction()

# velmo_add_folders(entries...): each entry is a folder, added if it exists, or "dir/*", every folder below
# dir. Entries are in layer order, so a folder that appears later is built without editing the list.
function(velmo_add_folders)
  foreach(entry IN LISTS ARGN)
    if(entry MATCHES "^(.*)/\\*$")
      velmo_add_folders_below(${CMAKE_MATCH_1})
    else()
      velmo_add_folder(${entry})
    endif()
  endforeach()
endfunction()

# The application's modules: every library declared with PROVIDER (it holds package providers of App's
# provider list) joins it, and app/ links this one target.
add_library(velmo_app_modules INTERFACE)

# velmo_library(TARGET [PROVIDER] [DEPS targets...])
# Every *.cpp of the folder except *_test.cpp becomes the static library TARGET.
# PROVIDER: the library holds package providers of App's provider list; the application links it.
function(velmo_library target)
  cmake_parse_arguments(ARG "PROVIDER" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_PROVIDER)
    target_link_libraries(velmo_app_modules INTERFACE ${target})
  endif()
endfunction()

# velmo_tests(NAME [DEPS targets...] [LABELS labels...])
# Every *_test.cpp of the folder becomes the test binary NAME_tests, labelled by folder and LABELS.
# LABELS concurrency puts the folder's tests into the ThreadSanitizer run.
function(velmo_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # One label per test (the discovery script cannot carry a list): the folder, prefixed by the extra labels,
  # e.g. "concurrency:platform/core"; ctest's -L takes a regular expression, so either part selects it.
  set(labels ${folder})
  foreach(extra IN LISTS ARG_LABELS)
    set(labels "${extra}:${labels}")
  endforeach()
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# velmo_package_assets(TESTS_TARGET DEFINITION)
# The folder's package assets (assets/**/*.xaml, "ms-appx:///..."), laid out in the package folder beside
# bin/velmo; the folder's test binary TESTS_TARGET, if any, reads them from the source folder through the
# compile definition DEFINITION.
function(velmo_package_assets tests definition)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/assets
       ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.xaml)
  foreach(asset IN LISTS assets)
    configure_file(assets/${asset} ${PROJECT_BINARY_DIR}/bin/${asset} COPYONLY)
  endforeach()
  if(TARGET ${tests})
    target_compile_definitions(${tests} PRIVATE ${definition}="${CMAKE_CURRENT_SOURCE_DIR}/assets")
  endif()
endfunction()

# velmo_static_third_party(TARGET ARCHIVES names... [SYSTEM libs...])
# The imported library TARGET links its shared libraries, except in a target whose VELMO_STATIC_THIRD_PARTY
# property is on: there it links the static archives lib<name>.a and the system libraries they need. When an
# archive is missing, TARGET stays as it is.
function(velmo_static_third_party target)
  cmake_parse_arguments(ARG "" "" "ARCHIVES;SYSTEM" ${ARGN})
  set(archives)
  foreach(name IN LISTS ARG_ARCHIVES)
    find_library(VELMO_STATIC_LIB_${name} NAMES lib${name}.a)
    if(NOT VELMO_STATIC_LIB_${name})
      message(STATUS "No static lib${name}.a: ${target} is linked shared everywhere")
      return()
    endif()
    list(APPEND archives ${VELMO_STATIC_LIB_${name}})
  endforeach()
  set(static "$<BOOL:$<TARGET_PROPERTY:VELMO_STATIC_THIRD_PARTY>>")
  get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
  set(libs)
  foreach(lib IN LISTS shared)
    list(APPEND libs "$<$<NOT:${static}>:${lib}>")
  endforeach()
  foreach(lib IN LISTS archives ARG_SYSTEM)
    list(APPEND libs "$<${static}:${lib}>")
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

# velmo_write_link_lists(FILE): for the layering test, one line per target of the project,
# "<target>\t<folder>\t<its link libraries and added dependencies as a CMake list>". Call it last.
function(velmo_write_link_lists file)
  set(lines "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    if(folder STREQUAL "")
      set(folder ".")
    endif()
    foreach(target IN LISTS targets)
      set(deps "")
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
        get_target_property(value ${target} ${property})
        if(value)
          list(APPEND deps ${value})
        endif()
      endforeach()
      string(APPEND lines "${target}\t${folder}\t${deps}\n")
    endforeach()
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()
