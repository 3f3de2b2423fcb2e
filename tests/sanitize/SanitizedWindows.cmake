# Builds the window tests (the editor's, Setup's and Remover's) a second time
# under AddressSanitizer and UndefinedBehaviorSanitizer and runs them on the
# offscreen platform.
#
#   cmake -DSOURCE=... -DTREE=... -DWERROR=ON|OFF [-DJOBS=N] -P SanitizedWindows.cmake
include(${CMAKE_CURRENT_LIST_DIR}/RunChecked.cmake)
# Impossible allocations come back as null, as in the core tree; Qt and
# fontconfig keep one-time allocations to the end of the process, so leaks
# are the core tree's to check.
set(ENV{ASAN_OPTIONS} "allocator_may_return_null=1:detect_leaks=0")
set(ENV{QT_QPA_PLATFORM} "offscreen")

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DMORVANE_SANITIZE=ON -DMORVANE_SANITIZER_CHECK=OFF -DMORVANE_WERROR=${WERROR})
set(tests tests/gui/gui_tests tests/record/record_tests tests/setup/setup_tests tests/remover/remover_tests)
if(NOT JOBS)
  set(JOBS 2)
endif()
run(${CMAKE_COMMAND} --build ${TREE} -j ${JOBS} --target gui_tests record_tests setup_tests remover_tests)
foreach(test IN LISTS tests)
  run(${TREE}/${test})
endforeach()
