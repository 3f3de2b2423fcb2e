# Runs one fuzz target for SECONDS over the inputs in SEEDS, collecting new
# inputs in WORK/corpus. A crash, leak, timeout or sanitizer report ends
# libFuzzer with a non-zero status, fails this script and leaves the input in
# WORK/crashes.
#
#   cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DSECONDS=... -P RunFuzzer.cmake
foreach(var FUZZER SEEDS WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "no fuzz target at ${FUZZER}")
endif()
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/crashes")

# Some inputs ask for impossible allocations on purpose; those must become
# the framework's memory exception, not an abort.
set(ENV{ASAN_OPTIONS} "allocator_may_return_null=1:detect_leaks=1:abort_on_error=0")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=65536 -timeout=10 -rss_limit_mb=2048
          -close_fd_mask=3 -print_final_stats=1 "-artifact_prefix=${WORK}/crashes/"
          "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}):\n${output}")
endif()
string(REGEX MATCHALL "stat::[a-z_]+: *[0-9]+" stats "${output}")
list(JOIN stats "\n" stats)
message("${stats}")
