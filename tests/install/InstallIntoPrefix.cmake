# `cmake --install` of the build into a fresh PREFIX, then the build's own render of MIDI through
# its factory kit as the reference the installed tree must match (see CheckInstalledTree.cmake).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install into ${PREFIX} failed (exit ${rc})")
endif()
execute_process(COMMAND "${RENDERER}" --midi "${MIDI}" --kit "${BUILT_KIT}/FactoryKit.drumkit" --out "${REFERENCE_WAV}" --strict
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the build's renderer failed (exit ${rc})")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/CheckInstalledTree.cmake")
