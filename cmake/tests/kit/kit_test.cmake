# The kit installed and used as a host program would: installs the build's kit into a fresh
# prefix, then builds the host program (host/) against the installed tree twice, with
# find_package and with pkg-config, checks that each loads the kit's libraries from the prefix,
# and runs each; and compiles every installed header with the kit's flags.
#
#   cmake -DBUILD_DIR=... -DWORK=... -DCXX=... -DFLAGS=... -DGENERATOR=... -P kit_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(v BUILD_DIR WORK CXX GENERATOR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "kit test: ${v} is not set")
  endif()
endforeach()
set(host_src ${CMAKE_CURRENT_LIST_DIR}/host)
set(prefix ${WORK}/prefix)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kit test: ${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

# The host's libraries must come from the prefix, never from the build tree.
function(check_loads exe)
  run("ldd ${exe}" ldd ${exe})
  foreach(lib ovmapctrl ovrtectrl ovplatformwin)
    if(NOT run_out MATCHES "lib${lib}\\.so => ${prefix}/lib/lib${lib}\\.so")
      message(FATAL_ERROR "kit test: ${exe} does not load lib${lib}.so from ${prefix}/lib:\n${run_out}")
    endif()
  endforeach()
endfunction()

function(check_host exe)
  check_loads(${exe})
  run("running ${exe}" ${exe} ${WORK}/sample/image)
  if(NOT run_out MATCHES "kithost: every answer as expected")
    message(FATAL_ERROR "kit test: ${exe} said:\n${run_out}")
  endif()
  message(STATUS "${exe}:\n${run_out}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The host's machine settings stay in the work folder.
set(ENV{ORVANDEL_REGISTRY} ${WORK}/registry)
set(ENV{ORVANDEL_DRIVES} "C=${WORK}:fixed")
unset(ENV{LD_LIBRARY_PATH})

run("installing the kit" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component kit)
foreach(file lib/libovmapctrl.so lib/libovrtectrl.so include/orvandel/ovmapctrl/map.h
             include/orvandel/ovrtectrl.h lib/cmake/Orvandel/OrvandelConfig.cmake
             lib/pkgconfig/ovmapctrl.pc lib/pkgconfig/orvandel.pc
             lib/libovcomcontainer.so include/orvandel/platform/testcontainer.h lib/pkgconfig/ovcomcontainer.pc
             bin/mksample bin/ovcontainer bin/mapshot share/orvandel/tokyo.sample)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "kit test: the kit has no ${file}")
  endif()
endforeach()
# The eleven deliverables are in the kit.
foreach(lib ovmapctrl QMV20 ovrtectrl QMRTV20 qm_srch QMFIGV20 ovmapsrvr ovtrfsrvr ovadrsrvr QMASH Dlovndel)
  if(NOT EXISTS ${prefix}/lib/lib${lib}.so)
    message(FATAL_ERROR "kit test: the kit has no lib${lib}.so")
  endif()
endforeach()

# The installed tools set up what a host needs, as a user does: the sample data set, registered
# as the installed one, and the control libraries registered.
run("bin/mksample --help" ${prefix}/bin/mksample --help)
if(NOT run_out MATCHES "--register image\\|data")
  message(FATAL_ERROR "kit test: mksample --help says:\n${run_out}")
endif()
run("bin/ovcontainer --help" ${prefix}/bin/ovcontainer --help)
if(NOT run_out MATCHES "--register LIBRARY")
  message(FATAL_ERROR "kit test: ovcontainer --help says:\n${run_out}")
endif()
run("building the sample with bin/mksample" ${prefix}/bin/mksample --register image ${WORK}/sample)
run("registering the controls with bin/ovcontainer" ${prefix}/bin/ovcontainer --register
    ${prefix}/lib/libQMV20.so ${prefix}/lib/libQMRTV20.so)
run("bin/ovcontainer with the map view control" ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1
    --set MapDir=${WORK}/sample/image --call IsMapDirOK)
if(NOT run_out MATCHES "IsMapDirOK -> True")
  message(FATAL_ERROR "kit test: ovcontainer said:\n${run_out}")
endif()
# A folder that is not the registered data set: the tool says so and fails.
file(MAKE_DIRECTORY ${WORK}/unregistered)
execute_process(COMMAND ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1 --set MapDir=${WORK}/unregistered
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "neither the registered data set.*mksample --register")
  message(FATAL_ERROR "kit test: ovcontainer took an unregistered data folder (${rc}):\n${out}\n${err}")
endif()

# With find_package.
run("configuring the host" ${CMAKE_COMMAND} -S ${host_src} -B ${WORK}/host-cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run("building the host" ${CMAKE_COMMAND} --build ${WORK}/host-cmake)
check_host(${WORK}/host-cmake/kithost)

# With pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" pkg-config --cflags --libs ovmapctrl ovrtectrl qm_srch ovcomcontainer)
string(STRIP "${run_out}" pc)
separate_arguments(pc UNIX_COMMAND "${pc}")
run("pkg-config orvandel" pkg-config --exists --print-errors orvandel)
# Each library once.
run("pkg-config --libs orvandel" pkg-config --libs orvandel)
string(STRIP "${run_out}" all_libs)
separate_arguments(all_libs UNIX_COMMAND "${all_libs}")
set(seen "")
foreach(flag IN LISTS all_libs)
  if(flag MATCHES "^-l" AND flag IN_LIST seen)
    message(FATAL_ERROR "kit test: pkg-config --libs orvandel names ${flag} twice: ${all_libs}")
  endif()
  list(APPEND seen ${flag})
endforeach()
# Every installed header compiles from the installed tree, with what it includes found there.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include/orvandel ${prefix}/include/orvandel/*.h)
run("pkg-config orvandel --cflags" pkg-config --cflags orvandel)
string(STRIP "${run_out}" all_cflags)
separate_arguments(all_cflags UNIX_COMMAND "${all_cflags}")
set(unit "")
foreach(h IN LISTS headers)
  string(APPEND unit "#include \"${h}\"\n")
endforeach()
file(WRITE ${WORK}/headers.cc "${unit}")
run("compiling every installed header" ${CXX} -std=c++20 -fsyntax-only ${all_cflags} ${WORK}/headers.cc)
list(LENGTH headers n)
message(STATUS "the ${n} installed headers compile")

run("compiling the host with pkg-config" ${CXX} -std=c++20 ${flags} ${host_src}/kithost.cc
    -o ${WORK}/kithost-pc ${pc} -Wl,-rpath,${prefix}/lib)
check_host(${WORK}/kithost-pc)

file(REMOVE_RECURSE ${WORK})
