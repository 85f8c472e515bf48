# Installing one of the project's C libraries with everything a consumer
# needs: the library with its SONAME links, its public header, a CMake
# package (find_package(NAME) giving the target NAME::NAME) and a pkg-config
# file. Included by each library's CMakeLists.txt.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

# install_c_library(TARGET DESCRIPTION "...")
# TARGET is both the package's name and the exported target's: NAME::NAME.
function(install_c_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION" "")
  set(LIBRARY_NAME ${target})
  set(LIBRARY_DESCRIPTION "${ARG_DESCRIPTION}")
  set(_config_dir "${CMAKE_INSTALL_LIBDIR}/cmake/${target}")
  set(_staging "${CMAKE_CURRENT_BINARY_DIR}/package")
  set(_packaging_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")

  install(TARGETS ${target} EXPORT ${target}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION "${_config_dir}" COMPONENT development)

  configure_package_config_file("${_packaging_dir}/library-config.cmake.in" "${_staging}/${target}Config.cmake"
    INSTALL_DESTINATION "${_config_dir}")
  write_basic_package_version_file("${_staging}/${target}ConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES "${_staging}/${target}Config.cmake" "${_staging}/${target}ConfigVersion.cmake"
    DESTINATION "${_config_dir}" COMPONENT development)

  # The .pc file locates the prefix from its own folder, so that the installed
  # tree can be moved (or installed with --prefix or DESTDIR) as a whole.
  set(_pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  file(RELATIVE_PATH PKGCONFIG_TO_PREFIX "/${_pkgconfig_dir}" "/")
  string(REGEX REPLACE "/$" "" PKGCONFIG_TO_PREFIX "${PKGCONFIG_TO_PREFIX}")
  configure_file("${_packaging_dir}/library.pc.in" "${_staging}/${target}.pc" @ONLY)
  install(FILES "${_staging}/${target}.pc" DESTINATION "${_pkgconfig_dir}" COMPONENT development)
endfunction()
