# Checks an installed Kovalto: the files under PREFIX are exactly those of installed-files.txt
# (the factory kit's exactly those of BUILT_KIT), the installed renderer reports VERSION, and,
# with no kit named and a home folder holding none, it renders MIDI through the installed
# factory kit to the same audio as the build's renderer with the build's kit (REFERENCE_WAV).
# Run with -DPREFIX= -DBUILT_KIT= -DVERSION= -DARCH= -DMIDI= -DREFERENCE_WAV= -DSCRATCH=
# (REFERENCE_WAV empty: the render is only checked to have sound).
foreach(path IN ITEMS PREFIX BUILT_KIT MIDI SCRATCH)
    get_filename_component(${path} "${${path}}" ABSOLUTE)
endforeach()

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/installed-files.txt" expected REGEX "^[^#]")
string(REPLACE "{arch}" "${ARCH}" expected "${expected}")
list(REMOVE_ITEM expected "share/kovalto/FactoryKit/...")
file(GLOB_RECURSE kit_files LIST_DIRECTORIES false RELATIVE "${BUILT_KIT}" "${BUILT_KIT}/*")
foreach(file IN LISTS kit_files)
    list(APPEND expected "share/kovalto/FactoryKit/${file}")
endforeach()
list(SORT expected)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)

if(NOT installed STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${installed})
    set(extra ${installed})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "the installed files differ from the install rules' list\n"
                        "missing: ${missing}\nnot listed: ${extra}")
endif()
list(LENGTH installed count)

execute_process(COMMAND "${PREFIX}/bin/kovalto-render" --version
                OUTPUT_VARIABLE reported OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT reported STREQUAL "kovalto-render ${VERSION}")
    message(FATAL_ERROR "kovalto-render --version printed '${reported}' (exit ${rc}), not 'kovalto-render ${VERSION}'")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/home")
set(ENV{HOME} "${SCRATCH}/home")
execute_process(COMMAND "${PREFIX}/bin/kovalto-render" --midi "${MIDI}" --out "${SCRATCH}/installed.wav" --strict
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed renderer failed (exit ${rc}): ${out}${err}")
endif()
file(SIZE "${SCRATCH}/installed.wav" bytes)
if(REFERENCE_WAV)
    file(SHA256 "${SCRATCH}/installed.wav" installed_hash)
    file(SHA256 "${REFERENCE_WAV}" reference_hash)
    if(NOT installed_hash STREQUAL reference_hash)
        message(FATAL_ERROR "the render through the installed factory kit differs from the build's")
    endif()
elseif(bytes LESS 100000)
    message(FATAL_ERROR "the render through the installed factory kit holds only ${bytes} bytes")
endif()
message(STATUS "installed tree OK: ${count} files, ${reported}, the factory kit renders ${bytes} bytes")
