# Runs marvisto_rc --def as the build does and compiles what it writes: the
# program's own file must compile, while a file that exports a procedure the
# program does not have, or a name that is no procedure, must not.
#   -DRC=<tool> -DCXX=<compiler> -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch>
#   -DDEF=<marvisto.def> -DHEADERS=<header>|<header>...
foreach(var RC CXX SOURCE_DIR WORK_DIR DEF HEADERS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "def_build_check: -D${var}= is missing")
  endif()
endforeach()
string(REPLACE "|" ";" headers "${HEADERS}")
set(includes)
foreach(header IN LISTS headers)
  list(APPEND includes --include ${header})
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(READ ${DEF} def_text)

# check(<case> <extra export line or ""> <expect: compiles|fails> [<text the error names>])
function(check case extra expect)
  set(def ${WORK_DIR}/${case}.def)
  set(cpp ${WORK_DIR}/${case}.cpp)
  file(WRITE ${def} "${def_text}${extra}\n")
  execute_process(COMMAND ${RC} --def ${def} ${cpp} ${includes}
                  RESULT_VARIABLE rc_status ERROR_VARIABLE rc_err)
  if(NOT rc_status EQUAL 0)
    message(FATAL_ERROR "${case}: marvisto_rc failed (${rc_status}): ${rc_err}")
  endif()
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Werror
            -I${SOURCE_DIR} ${cpp}
    RESULT_VARIABLE cxx_status ERROR_VARIABLE cxx_err)
  if(expect STREQUAL "compiles")
    if(NOT cxx_status EQUAL 0)
      message(FATAL_ERROR "${case}: the generated exports do not compile:\n${cxx_err}")
    endif()
  else()
    if(cxx_status EQUAL 0)
      message(FATAL_ERROR "${case}: the generated exports compiled, but must not")
    endif()
    string(FIND "${cxx_err}" "${ARGV3}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${case}: the compiler failed without naming '${ARGV3}':\n${cxx_err}")
    endif()
  endif()
  message(STATUS "${case}: ${expect} as it should")
endfunction()

check(program "" compiles)
check(missing_callback "    NOSUCHCALLBACK @9" fails NOSUCHCALLBACK)
check(wrong_case "    OTHERPROC=ScreenSaverPROC @9" fails ScreenSaverPROC)
check(not_a_procedure "    szAppName @9" fails Callback)
