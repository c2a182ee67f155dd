# The installable kit: `cmake --install` puts every deliverable made with ov_shared_deliverable and
# the shared libraries it needs under the prefix (lib/), their public headers (include/orvandel/),
# a CMake package configuration (lib/cmake/Orvandel: find_package(Orvandel) gives the imported
# targets Orvandel::<target>) and one pkg-config file per library (lib/pkgconfig/<library>.pc,
# with orvandel.pc for every deliverable at once).
#
# ov_shared_deliverable records each deliverable; ov_kit_install(), called once after every
# component is configured, installs them all, so a new deliverable is installed by the same rule.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OV_KIT_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/orvandel)
set(OV_KIT_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvandel)
set(OV_KIT_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Records a deliverable and its static core for ov_kit_install.
function(ov_kit_add name core)
  set_property(GLOBAL APPEND PROPERTY OV_KIT_DELIVERABLES ${name})
  set_property(GLOBAL PROPERTY OV_KIT_CORE_${name} ${core})
endfunction()

# Records a further shared library of the kit that a host links directly (the headless
# container): installed with its public headers, an Orvandel:: target and a pkg-config file.
function(ov_kit_add_library name)
  set_property(GLOBAL APPEND PROPERTY OV_KIT_LIBRARIES ${name})
endfunction()

# Records a program installed in bin/ with the kit; it finds the kit's libraries in ../lib.
function(ov_kit_add_program name)
  set_property(GLOBAL APPEND PROPERTY OV_KIT_PROGRAMS ${name})
endfunction()

# The targets that one entry of a link list names: generator expressions such as
# $<LINK_LIBRARY:WHOLE_ARCHIVE,core>, $<TARGET_NAME_IF_EXISTS:t> and $<LINK_ONLY:t> are opened;
# plain libraries and flags that are no targets are left out. With INTERFACE_ONLY, $<LINK_ONLY:>
# entries (a static library's private dependencies) are left out too.
function(_ov_kit_entry_targets entry out interface_only)
  set(found "")
  if(entry MATCHES "^::@")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(interface_only AND entry MATCHES "^\\$<LINK_ONLY:")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\\$<[A-Za-z_]+:" "" names "${entry}")
  string(REPLACE ">" "" names "${names}")
  string(REPLACE "," ";" names "${names}")
  foreach(n IN LISTS names)
    if(TARGET ${n})
      list(APPEND found ${n})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target that `target` links, directly or through others. With INTERFACE_ONLY only what
# its users get (the interface link lists); otherwise also what it links privately.
function(_ov_kit_closure target out interface_only)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
    set(links "")
    if(ilinks)
      list(APPEND links ${ilinks})
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT interface_only AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(plinks ${t} LINK_LIBRARIES)
      if(plinks)
        list(APPEND links ${plinks})
      endif()
    endif()
    foreach(entry IN LISTS links)
      _ov_kit_entry_targets("${entry}" names "${interface_only}")
      list(APPEND todo ${names})
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The shared libraries of the build among `targets`.
function(_ov_kit_shared_only targets out)
  set(found "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(type STREQUAL "SHARED_LIBRARY" AND NOT imported)
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The name of a library's file without "lib" and ".so", which is also its pkg-config name.
function(_ov_kit_library_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Headers of the libraries' include folders that only the kit's own sources use, by the name
# they go by: the controls' implementation classes (a host reaches the controls through
# automation by ProgID, never through their classes) and the platform's hooks for tests. They are
# not installed, so that a host sees the interface and not the insides.
set(OV_KIT_PRIVATE_HEADERS "qmv20/*" "qmrtv20/*" "qmfigv20/*" "platform/testhooks.h")

function(_ov_kit_private_header name out)
  set(private FALSE)
  foreach(pattern IN LISTS OV_KIT_PRIVATE_HEADERS)
    string(REPLACE "*" "[^/]*" regex "^${pattern}$")
    if(name MATCHES "${regex}")
      set(private TRUE)
    endif()
  endforeach()
  set(${out} ${private} PARENT_SCOPE)
endfunction()

# Installs the headers of `dir` (a folder named include) that a host may use and returns the
# names they go by.
function(_ov_kit_install_header_dir dir out)
  file(GLOB_RECURSE headers RELATIVE ${dir} ${dir}/*.h)
  set(public "")
  foreach(h IN LISTS headers)
    _ov_kit_private_header(${h} private)
    if(private)
      continue()
    endif()
    get_filename_component(sub ${h} DIRECTORY)
    install(FILES ${dir}/${h} DESTINATION ${OV_KIT_INCLUDEDIR}/${sub} COMPONENT kit)
    list(APPEND public ${h})
  endforeach()
  set(${out} ${public} PARENT_SCOPE)
endfunction()

function(ov_kit_install)
  get_property(deliverables GLOBAL PROPERTY OV_KIT_DELIVERABLES)
  if(NOT deliverables)
    return()
  endif()

  # The libraries: the deliverables and every shared library they load.
  set(libraries ${deliverables})
  set(helpers "")  # static libraries linked into the deliverables (their headers may be needed)
  foreach(d IN LISTS deliverables)
    _ov_kit_closure(${d} all FALSE)
    _ov_kit_shared_only("${all}" shared)
    list(APPEND libraries ${shared})
    foreach(t IN LISTS all)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND helpers ${t})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  set(deliverable_libraries ${libraries})  # the deliverables first, then what they load
  # Further libraries a host links directly, and the shared libraries they load.
  get_property(extra GLOBAL PROPERTY OV_KIT_LIBRARIES)
  foreach(l IN LISTS extra)
    list(APPEND libraries ${l})
    _ov_kit_closure(${l} all FALSE)
    _ov_kit_shared_only("${all}" shared)
    list(APPEND libraries ${shared})
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  list(REMOVE_DUPLICATES helpers)

  # A deliverable's users get the shared libraries its static core passes on (the platform
  # libraries whose types its public header uses, the libraries it forwards to).
  foreach(d IN LISTS deliverables)
    get_property(core GLOBAL PROPERTY OV_KIT_CORE_${d})
    _ov_kit_closure(${core} passed TRUE)
    _ov_kit_shared_only("${passed}" passed)
    list(REMOVE_ITEM passed ${d})
    get_target_property(have ${d} INTERFACE_LINK_LIBRARIES)
    foreach(p IN LISTS passed)
      if(NOT have OR NOT p IN_LIST have)
        target_link_libraries(${d} INTERFACE ${p})
      endif()
    endforeach()
  endforeach()

  # Public headers: each deliverable's include folder (next to its core) and each shared
  # library's; then the headers of the static helpers that those headers name.
  set(installed "")
  set(header_dirs "")
  foreach(lib IN LISTS libraries)
    if(lib IN_LIST deliverables)
      get_property(core GLOBAL PROPERTY OV_KIT_CORE_${lib})
      get_target_property(src ${core} SOURCE_DIR)
    else()
      get_target_property(src ${lib} SOURCE_DIR)
    endif()
    if(IS_DIRECTORY ${src}/include)
      _ov_kit_install_header_dir(${src}/include names)
      list(APPEND installed ${names})
      list(APPEND header_dirs ${src}/include)
    endif()
  endforeach()
  set(helper_dirs "")
  foreach(h IN LISTS helpers)
    get_target_property(src ${h} SOURCE_DIR)
    if(IS_DIRECTORY ${src}/include)
      list(APPEND helper_dirs ${src}/include)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES helper_dirs)
  set(todo "")
  foreach(dir IN LISTS header_dirs)
    file(GLOB_RECURSE files RELATIVE ${dir} ${dir}/*.h)
    foreach(f IN LISTS files)
      _ov_kit_private_header(${f} private)
      if(NOT private)
        list(APPEND todo ${dir}/${f})
      endif()
    endforeach()
  endforeach()
  while(todo)
    list(POP_FRONT todo file)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      get_filename_component(here ${file} DIRECTORY)
      if(name IN_LIST installed OR EXISTS ${here}/${name})
        continue()
      endif()
      set(where "")
      foreach(dir IN LISTS helper_dirs)
        if(EXISTS ${dir}/${name})
          set(where ${dir}/${name})
          break()
        endif()
      endforeach()
      if(NOT where)
        message(WARNING "kit: the public header ${file} names ${name}, which no library of the kit has; "
                        "it is not installed, and the header will not compile in the installed tree")
        continue()
      endif()
      get_filename_component(sub ${name} DIRECTORY)
      install(FILES ${where} DESTINATION ${OV_KIT_INCLUDEDIR}/${sub} COMPONENT kit)
      list(APPEND installed ${name})
      list(APPEND todo ${where})
    endforeach()
  endwhile()

  # The libraries with their usage requirements in the installed tree: the build's include
  # folders are replaced by the kit's, and the libraries find each other next to themselves.
  foreach(lib IN LISTS libraries)
    get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
    set(wrapped "")
    if(dirs)
      foreach(dir IN LISTS dirs)
        list(APPEND wrapped "$<BUILD_INTERFACE:${dir}>")
      endforeach()
    endif()
    list(APPEND wrapped "$<INSTALL_INTERFACE:${OV_KIT_INCLUDEDIR}>")
    set_property(TARGET ${lib} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${wrapped})
    # A static library that a library passes on is inside it: the installed tree does without.
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    if(links)
      set(kept "")
      foreach(entry IN LISTS links)
        _ov_kit_entry_targets("${entry}" names FALSE)
        set(inside FALSE)
        foreach(n IN LISTS names)
          get_target_property(imported ${n} IMPORTED)
          if(NOT imported AND NOT n IN_LIST libraries)
            set(inside TRUE)
          endif()
        endforeach()
        if(inside)
          list(APPEND kept "$<BUILD_INTERFACE:${entry}>")
        else()
          list(APPEND kept "${entry}")
        endif()
      endforeach()
      set_property(TARGET ${lib} PROPERTY INTERFACE_LINK_LIBRARIES "${kept}")
    endif()
    # The public headers are C++20: a host that links a library builds with C++20 or later,
    # whatever its compiler's default.
    target_compile_features(${lib} INTERFACE cxx_std_20)
    set_property(TARGET ${lib} PROPERTY INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${lib} EXPORT OrvandelTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kit)
  endforeach()

  # The programs, next to the libraries they load.
  get_property(programs GLOBAL PROPERTY OV_KIT_PROGRAMS)
  foreach(p IN LISTS programs)
    set_property(TARGET ${p} PROPERTY INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${p} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kit)
  endforeach()

  install(EXPORT OrvandelTargets NAMESPACE Orvandel:: DESTINATION ${OV_KIT_CMAKEDIR} COMPONENT kit)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvandelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/kit/OrvandelConfig.cmake INSTALL_DESTINATION ${OV_KIT_CMAKEDIR})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/kit/OrvandelConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/kit/OrvandelConfig.cmake ${PROJECT_BINARY_DIR}/kit/OrvandelConfigVersion.cmake
    DESTINATION ${OV_KIT_CMAKEDIR} COMPONENT kit)

  # pkg-config files, relocatable: the prefix is found from the file's own folder.
  file(RELATIVE_PATH up /${OV_KIT_PKGCONFIGDIR} /)
  string(REGEX REPLACE "/$" "" up "${up}")
  foreach(lib IN LISTS libraries)
    _ov_kit_library_name(${lib} name)
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    set(requires "")
    set(extra "")
    foreach(entry IN LISTS links)
      _ov_kit_entry_targets("${entry}" names TRUE)
      foreach(n IN LISTS names)
        if(n IN_LIST libraries)
          _ov_kit_library_name(${n} rname)
          list(APPEND requires ${rname})
        elseif(n STREQUAL "Threads::Threads")
          set(extra " -pthread")
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES requires)
    list(JOIN requires " " requires)
    if(lib IN_LIST deliverables)
      set(what "deliverable ${name} of the Orvandel map kit")
    else()
      set(what "platform library ${name} of the Orvandel map kit")
    endif()
    file(WRITE ${PROJECT_BINARY_DIR}/kit/${name}.pc
"prefix=\${pcfiledir}/${up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${OV_KIT_INCLUDEDIR}

Name: ${name}
Description: The ${what}
Version: ${PROJECT_VERSION}
Requires: ${requires}
Libs: -L\${libdir} -l${name}${extra}
Cflags: -I\${includedir}
")
    install(FILES ${PROJECT_BINARY_DIR}/kit/${name}.pc DESTINATION ${OV_KIT_PKGCONFIGDIR} COMPONENT kit)
  endforeach()
  # Every deliverable at once: each library named once (pkg-config repeats a library that several
  # packages require), the deliverables first, then the platform libraries they load.
  set(all "")
  foreach(lib IN LISTS deliverable_libraries)
    _ov_kit_library_name(${lib} name)
    list(APPEND all "-l${name}")
  endforeach()
  list(JOIN all " " all)
  file(WRITE ${PROJECT_BINARY_DIR}/kit/orvandel.pc
"prefix=\${pcfiledir}/${up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${OV_KIT_INCLUDEDIR}

Name: orvandel
Description: Every deliverable of the Orvandel map kit
Version: ${PROJECT_VERSION}
Libs: -L\${libdir} ${all} -pthread
Cflags: -I\${includedir}
")
  install(FILES ${PROJECT_BINARY_DIR}/kit/orvandel.pc DESTINATION ${OV_KIT_PKGCONFIGDIR} COMPONENT kit)
endfunction()

# The install test: installs the kit into a fresh prefix in the build tree, builds a small host
# program and the README's host program against it with find_package and with pkg-config, as the
# README says, and runs them. Sanitizer builds
# build the host with the same sanitizer, as their libraries need its runtime.
function(ov_kit_add_test)
  get_property(deliverables GLOBAL PROPERTY OV_KIT_DELIVERABLES)
  if(NOT OV_TESTS OR NOT deliverables)
    return()
  endif()
  set(flags "")
  if(OV_SANITIZE)
    set(flags "-fsanitize=address,undefined")
  elseif(OV_TSAN)
    set(flags "-fsanitize=thread")
  endif()
  add_test(NAME kit_install
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK=${PROJECT_BINARY_DIR}/kit-test
            -DREADME=${PROJECT_SOURCE_DIR}/README.md
            -DCXX=${CMAKE_CXX_COMPILER} -DFLAGS=${flags} -DGENERATOR=${CMAKE_GENERATOR}
            -P ${PROJECT_SOURCE_DIR}/cmake/tests/kit/kit_test.cmake)
  # Once more with the prefix, the sample, the registry store and the hosts' current folder in a
  # folder named in Japanese, as on a Japanese desktop; the parts the folder's name does not touch
  # are left out.
  add_test(NAME kit_install_japanese_folder
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK=${PROJECT_BINARY_DIR}/地図/kit-test
            -DFOLDER_RUN=ON -DREADME=${PROJECT_SOURCE_DIR}/README.md
            -DCXX=${CMAKE_CXX_COMPILER} -DFLAGS=${flags} -DGENERATOR=${CMAKE_GENERATOR}
            -P ${PROJECT_SOURCE_DIR}/cmake/tests/kit/kit_test.cmake)
  # Both install from the build tree, which records what it installed: one at a time.
  set_tests_properties(kit_install kit_install_japanese_folder PROPERTIES TIMEOUT 400 RESOURCE_LOCK kit_install)
endfunction()
