# Configures and builds the sanitized tree of the picture core, runs its unit
# and corpus tests there, and writes the seeds of its fuzz targets.
#
#   cmake -DSOURCE=... -DTREE=... -DCC=... -DCXX=... -DWERROR=ON|OFF [-DJOBS=N] -P SanitizedTree.cmake
include(${CMAKE_CURRENT_LIST_DIR}/RunChecked.cmake)
# Some tests provoke impossible allocations on purpose; they must come back
# as null (and so as the framework's memory exception), not abort the run.
set(ENV{ASAN_OPTIONS} "allocator_may_return_null=1:detect_leaks=1")

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -G Ninja
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DMORVANE_SANITIZE=ON -DMORVANE_CORE_ONLY=ON -DMORVANE_FUZZ=ON -DMORVANE_SANITIZER_CHECK=OFF
    -DMORVANE_WERROR=${WERROR})
if(NOT JOBS)
  set(JOBS 2)
endif()
run(${CMAKE_COMMAND} --build ${TREE} -j ${JOBS})
run(${CMAKE_CTEST_COMMAND} --test-dir ${TREE} -L "unit|corpus" -j ${JOBS} --output-on-failure)
run(${CMAKE_CTEST_COMMAND} --test-dir ${TREE} -R "^fuzz\\.seeds$" --output-on-failure)
