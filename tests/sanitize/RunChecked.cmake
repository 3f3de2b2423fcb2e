# Shared by the sanitizer scripts. run(COMMAND...): runs a command and
# stops the script when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# Undefined behaviour stops a run at once, with where it happened.
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")
