# Installs the build into a fresh prefix and checks that the installed
# pieces are where a host looks for them and work together: the installed
# stand-in hub, left to find the module itself, runs each installed scenario.
#
# Inputs: BUILD_DIR, PREFIX, LIBDIR, BINDIR, DATADIR, MODULE_FILE.

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(module "${PREFIX}/${LIBDIR}/${MODULE_FILE}")
set(host "${PREFIX}/${BINDIR}/quillbay-host")
set(data "${PREFIX}/${DATADIR}/quillbay")
foreach(file "${module}" "${host}" "${data}/scenarios/demo.scn" "${data}/scenarios/K4Config.xml"
             "${data}/host/testdata/dictionary.xml")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(GLOB scenarios "${data}/scenarios/*.scn")
foreach(scenario ${scenarios})
  execute_process(COMMAND "${host}" "${scenario}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed ${scenario} failed (${result}):\n${errors}\n${output}")
  endif()
  string(FIND "${output}" "== module: ${module}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed hub did not load the installed module:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
