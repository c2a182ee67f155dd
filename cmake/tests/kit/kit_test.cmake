# The kit installed and used as a host program would: installs the build's kit into a fresh
# prefix, then builds the host program (host/) against the installed tree twice, with
# find_package and with pkg-config, checks that each loads the kit's libraries from the prefix,
# and runs each; and compiles every installed header with the kit's flags. Then it takes the host
# program that the README prints ("Using the kit in a program"), with the README's find_package
# lines and its pkg-config command line, builds it both ways against the prefix and runs it from
# a folder that holds the sample as the README sets it up, and once more given the sample's
# absolute path: it must draw, route (code 0) and find a place.
#
# With FOLDER_RUN=ON the test runs again where WORK is, a folder named in Japanese as on a
# Japanese desktop: the prefix, the sample, the registry store and the hosts' current folder are
# there, and the tools and hosts must draw, route and find as in an ASCII folder. That run leaves
# out what the folder's name does not touch (the pkg-config lists, the installed headers and the
# functions they declare, the small host built with pkg-config), and checks that mksample refuses
# to register a folder that CP932 cannot write and ovcontainer a data path of that kind.
#
#   cmake -DBUILD_DIR=... -DWORK=... -DREADME=... -DCXX=... -DFLAGS=... -DGENERATOR=... [-DFOLDER_RUN=ON]
#         -P kit_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(v BUILD_DIR WORK README CXX GENERATOR)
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
  set(libs ${ARGN})
  if(NOT libs)
    set(libs ovmapctrl ovrtectrl ovplatformwin)
  endif()
  foreach(lib ${libs})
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
string(FIND "${run_out}" "registered as the installed CD image (InstallImage): ${WORK}/sample/image\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "kit test: mksample said:\n${run_out}")
endif()
run("registering the controls with bin/ovcontainer" ${prefix}/bin/ovcontainer --register
    ${prefix}/lib/libQMV20.so ${prefix}/lib/libQMRTV20.so ${prefix}/lib/libQMFIGV20.so)
run("bin/ovcontainer with the map view control" ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1
    --set MapDir=${WORK}/sample/image --call IsMapDirOK --get MapDir
    --set CenterX=E139.460156 --set CenterY=N35.405312 --set MapScale=9 --png ${WORK}/ovcontainer.png)
if(NOT run_out MATCHES "IsMapDirOK -> True")
  message(FATAL_ERROR "kit test: ovcontainer said:\n${run_out}")
endif()
string(FIND "${run_out}" "MapDir = \"${WORK}/sample/image\"\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "kit test: ovcontainer did not read back MapDir as ${WORK}/sample/image:\n${run_out}")
endif()
if(NOT EXISTS ${WORK}/ovcontainer.png)
  message(FATAL_ERROR "kit test: ovcontainer --png wrote no ${WORK}/ovcontainer.png:\n${run_out}")
endif()
file(SIZE ${WORK}/ovcontainer.png bytes)
if(bytes LESS 10000)
  message(FATAL_ERROR "kit test: ovcontainer --png wrote ${bytes} bytes: no map drawn")
endif()
if(FOLDER_RUN)
  # A folder that CP932 cannot write (U+20BB7, outside its tables): mksample refuses to register
  # it and builds nothing, the sample stays registered, and ovcontainer does not hand such a
  # path to the control.
  # The same for folders whose names CP932 would write as another character (〜 as ～, − as －),
  # naming another folder: refused, naming the character, with the registry store as it was.
  file(READ ${WORK}/registry store_before)
  foreach(case "𠮷|U\\+20BB7" "資料〜2024|U\\+301C" "A−B|U\\+2212")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 code)
    set(no_cp932 "${WORK}/${name}")
    execute_process(COMMAND ${prefix}/bin/mksample --register image ${no_cp932}/sample
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(READ ${WORK}/registry store)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot be registered: its path cannot be written as itself in CP932.*${code}"
       OR EXISTS ${no_cp932}/sample OR NOT store STREQUAL store_before)
      message(FATAL_ERROR "kit test: mksample registered ${no_cp932}/sample (${rc}):\n${out}\n${err}\n"
                          "the registry store:\n${store}")
    endif()
    execute_process(COMMAND ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1 --set MapDir=${no_cp932}/sample/image
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "MapDir: the control cannot be given .*${code}")
      message(FATAL_ERROR "kit test: ovcontainer took the MapDir ${no_cp932}/sample/image (${rc}):\n${out}\n${err}")
    endif()
  endforeach()
  # 地図〜 beside 地図～, which holds the registered data set: the tools and the README's host do
  # not take the one for the other.
  file(MAKE_DIRECTORY ${WORK}/地図～ ${WORK}/地図〜)
  file(CREATE_LINK ${WORK}/sample/image ${WORK}/地図～/image SYMBOLIC)
  execute_process(COMMAND ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1 --set MapDir=${WORK}/地図〜/image
                  --call IsMapDirOK RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "U\\+301C" OR out MATCHES "IsMapDirOK -> True")
    message(FATAL_ERROR "kit test: ovcontainer took ${WORK}/地図〜/image for 地図～ (${rc}):\n${out}\n${err}")
  endif()
  # A picture 絵〜.png: neither it nor 絵～.png is written.
  execute_process(COMMAND ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1 --set MapDir=${WORK}/sample/image
                  --png ${WORK}/絵〜.png RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot write .*U\\+301C" OR EXISTS ${WORK}/絵〜.png OR
     EXISTS ${WORK}/絵～.png)
    message(FATAL_ERROR "kit test: ovcontainer --png ${WORK}/絵〜.png (${rc}):\n${out}\n${err}")
  endif()
  # The kit copied into キット〜: its controls are not registered under キット～.
  file(MAKE_DIRECTORY ${WORK}/キット〜)
  file(COPY ${prefix}/lib/libQMV20.so DESTINATION ${WORK}/キット〜)
  execute_process(COMMAND ${prefix}/bin/ovcontainer --register ${WORK}/キット〜/libQMV20.so
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${WORK}/registry store)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "U\\+301C" OR NOT store STREQUAL store_before)
    message(FATAL_ERROR "kit test: ovcontainer --register ${WORK}/キット〜/libQMV20.so (${rc}):\n${out}\n${err}\n"
                        "the registry store:\n${store}")
  endif()
  file(REMOVE_RECURSE ${WORK}/キット〜)
endif()
# A folder that is not the registered data set: the tool says so and fails.
file(MAKE_DIRECTORY ${WORK}/unregistered)
execute_process(COMMAND ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1 --set MapDir=${WORK}/unregistered
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "neither the registered data set.*unregistered, but the registered data set \\(InstallImage\\) is .*mksample --register")
  message(FATAL_ERROR "kit test: ovcontainer took an unregistered data folder (${rc}):\n${out}\n${err}")
endif()
# The registered data set named relative to the current folder and with a trailing separator:
# the map view and the route control take it as they take its absolute path.
foreach(path sample/image sample/image/ ./sample//image)
  execute_process(COMMAND ${prefix}/bin/ovcontainer QMV20.QMV20Ctrl.1 --set MapDir=${path} --call IsMapDirOK
                  --control QMRT20.QMRT20Ctrl.1 --set RouteDataDir=${path} --get RouteDataDir
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "IsMapDirOK -> True" OR NOT out MATCHES "RouteDataDir = \"${path}\"")
    message(FATAL_ERROR "kit test: ovcontainer did not take the data set as ${path} (${rc}):\n${out}\n${err}")
  endif()
endforeach()

# With find_package.
run("configuring the host" ${CMAKE_COMMAND} -S ${host_src} -B ${WORK}/host-cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run("building the host" ${CMAKE_COMMAND} --build ${WORK}/host-cmake)
check_host(${WORK}/host-cmake/kithost)

# With pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
if(NOT FOLDER_RUN)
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
  # No header only the kit's own sources use is installed (the controls' implementation classes,
  # the platform's test hooks).
  foreach(h IN LISTS headers)
    if(h MATCHES "^(qmv20|qmrtv20|qmfigv20)/" OR h MATCHES "(^|/)(testhooks|qmv20ctrl|qmrtctrl|progress|aboutbox)\\.h$")
      message(FATAL_ERROR "kit test: ${h} is installed, but only the kit's own sources use it")
    endif()
  endforeach()
  # Every function that the installed headers declare links from the installed libraries: a program
  # that takes the address of each (listed from clang's dump of the headers) links against every
  # library of the kit.
  find_program(CLANGXX NAMES clang++ clang++-14)
  find_program(PYTHON NAMES python3)
  if(NOT CLANGXX OR NOT PYTHON)
    message(FATAL_ERROR "kit test: clang++ and python3 list the functions the installed headers declare; "
                        "scripts/setup installs them")
  endif()
  execute_process(COMMAND ${CLANGXX} -std=c++20 -fsyntax-only -Xclang -ast-dump ${all_cflags} ${WORK}/headers.cc
                  OUTPUT_FILE ${WORK}/headers.ast RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kit test: clang++ cannot read the installed headers (${rc}):\n${err}")
  endif()
  run("listing the declared functions" ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/export_refs.py
      ${prefix}/include/orvandel ${WORK}/headers.cc ${WORK}/headers.ast ${WORK}/exports.cc)
  string(STRIP "${run_out}" declared)
  file(GLOB pcs RELATIVE ${prefix}/lib/pkgconfig ${prefix}/lib/pkgconfig/*.pc)
  string(REPLACE ".pc" "" pcs "${pcs}")
  run("pkg-config --libs of every library" pkg-config --libs ${pcs})
  string(STRIP "${run_out}" every_lib)
  separate_arguments(every_lib UNIX_COMMAND "${every_lib}")
  run("linking a reference to each of the ${declared} functions the installed headers declare"
      ${CXX} -std=c++20 ${flags} ${all_cflags} ${WORK}/exports.cc -o ${WORK}/exports -Wl,--no-as-needed ${every_lib}
      -Wl,-rpath,${prefix}/lib)
  run("running the references" ${WORK}/exports)
  message(STATUS "the ${declared} functions the installed headers declare link from the installed libraries")
  file(REMOVE ${WORK}/headers.ast)

  run("compiling the host with pkg-config" ${CXX} -std=c++20 ${flags} ${host_src}/kithost.cc
      -o ${WORK}/kithost-pc ${pc} -Wl,-rpath,${prefix}/lib)
  check_host(${WORK}/kithost-pc)
endif()

# ---- The README's install lines, as printed ---------------------------------------------------
# A configure line comes first, so that they work in a fresh clone; it configures a fresh build
# folder here (in place of build/, which is the build being tested), and the build and install
# lines name the folder it configures.
file(READ ${README} readme)
string(REGEX MATCH "## Installing the kit\n\n    (cmake -S \\. -B build[^\n]*)\n    (cmake --build build)\n    (cmake --install build --prefix [^\n]*)\n"
       found "${readme}")
if(NOT found)
  message(FATAL_ERROR "kit test: the README's \"Installing the kit\" does not configure build/, build it and "
                      "install it, in that order")
endif()
if(NOT FOLDER_RUN)
  set(configure_line "${CMAKE_MATCH_1}")
  string(REPLACE "cmake -S . -B build" "" configure_options "${configure_line}")
  separate_arguments(configure_options UNIX_COMMAND "${configure_options}")
  get_filename_component(source_dir ${README} DIRECTORY)
  execute_process(COMMAND ${CMAKE_COMMAND} -S . -B ${WORK}/fresh-build ${configure_options}
                  WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/fresh-build/CMakeCache.txt)
    message(FATAL_ERROR "kit test: the README's configure line failed in a fresh folder (${rc}):\n${out}\n${err}")
  endif()
  file(REMOVE_RECURSE ${WORK}/fresh-build)
endif()

# ---- The README's host, as printed --------------------------------------------------------
file(READ ${README} readme)
string(FIND "${readme}" "**A host.**" at)
if(at EQUAL -1)
  message(FATAL_ERROR "kit test: the README has no section \"A host.\"")
endif()
string(SUBSTRING "${readme}" ${at} -1 rest)
string(FIND "${rest}" "```cpp\n" begin)
string(FIND "${rest}" "\n```\n" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "kit test: the README's host program is not a ```cpp block after \"A host.\"")
endif()
math(EXPR begin "${begin} + 7")
math(EXPR length "${end} - ${begin} + 1")
string(SUBSTRING "${rest}" ${begin} ${length} host_code)
set(readme_host ${WORK}/readme-host)
file(MAKE_DIRECTORY ${readme_host})
file(WRITE ${readme_host}/host.cc "${host_code}")

# The README's CMake lines (find_package and target_link_libraries) in a project of their own.
string(REGEX MATCH "\n    (find_package\\(Orvandel[^\n]*)\n    (target_link_libraries\\(host[^\n]*)\n" found "${readme}")
if(NOT found)
  message(FATAL_ERROR "kit test: the README gives no find_package and target_link_libraries lines")
endif()
set(find_line "${CMAKE_MATCH_1}")
set(link_line "${CMAKE_MATCH_2}")
# No C++ standard of the host's own: the kit's targets bring the one their headers need.
file(WRITE ${readme_host}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(host LANGUAGES CXX)
add_executable(host host.cc)
${find_line}
${link_line}
")
run("configuring the README's host" ${CMAKE_COMMAND} -S ${readme_host} -B ${readme_host}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run("building the README's host with find_package" ${CMAKE_COMMAND} --build ${readme_host}/build)

# The README's pkg-config command line, for the prefix it names and this compiler.
string(REGEX MATCH "\n    export PKG_CONFIG_PATH=([^\n]*)/lib/pkgconfig\n    eval g\\+\\+ ([^\n]*)\n" found "${readme}")
if(NOT found)
  message(FATAL_ERROR "kit test: the README gives no pkg-config command line")
endif()
set(readme_prefix "${CMAKE_MATCH_1}")
string(REPLACE "${readme_prefix}" "${prefix}" pc_line "${CMAKE_MATCH_2}")
run("building the README's host with pkg-config (eval g++ ${pc_line})"
    sh -c "cd ${readme_host} && eval ${CXX} ${FLAGS} ${pc_line} -o host-pc")

# Both run where the README's setting holds: the sample built and registered in sample/ of the
# current folder (its default data path sample/image is relative), the controls registered; then
# given the sample's absolute path on the command line.
foreach(exe ${readme_host}/build/host ${readme_host}/host-pc)
  check_loads(${exe} qm_srch ovcomcontainer ovplatformwin)
  foreach(data "" ${WORK}/sample/image)
    file(REMOVE ${WORK}/map.png ${WORK}/route.png)
    execute_process(COMMAND ${exe} ${data} WORKING_DIRECTORY ${WORK}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    message(STATUS "${exe} ${data} (${rc}):\n${out}${err}")
    if(NOT rc EQUAL 0 OR NOT out MATCHES "route: code 0, [1-9][0-9]* m, [1-9][0-9]* s\n" OR
       NOT out MATCHES "found [^\n]+ at E[0-9.]+ N[0-9.]+\n")
      message(FATAL_ERROR
              "kit test: the README's host ${exe} ${data} did not draw, route and find (${rc}):\n${out}\n${err}")
    endif()
    foreach(png map.png route.png)
      if(NOT EXISTS ${WORK}/${png})
        message(FATAL_ERROR "kit test: the README's host ${exe} ${data} wrote no ${png}")
      endif()
      file(SIZE ${WORK}/${png} bytes)
      if(bytes LESS 20000)
        message(FATAL_ERROR
                "kit test: the README's host ${exe} ${data} wrote a ${png} of ${bytes} bytes: no map drawn")
      endif()
    endforeach()
    if(FOLDER_RUN)
      # 地図〜 is not taken for 地図～, which holds the registered data set.
      file(REMOVE ${WORK}/map.png)
      execute_process(COMMAND ${exe} ${WORK}/地図〜/image WORKING_DIRECTORY ${WORK}
                      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT rc EQUAL 1 OR NOT err MATCHES "地図〜/image: .*U\\+301C" OR EXISTS ${WORK}/map.png)
        message(FATAL_ERROR "kit test: the README's host ${exe} took ${WORK}/地図〜/image (${rc}):\n${out}\n${err}")
      endif()
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE ${WORK})
