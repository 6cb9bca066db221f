# Install rules: `cmake --install <build> --prefix <p>` lays Kovalto out as a Linux package does.
# Bundles, the Standalone and the renderer come from the build; the man page, the icon's PNGs and
# the Debian documents are made here at build time.
include(GNUInstallDirs)

set(packaging_dir ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(app_id audio.kovalto.Kovalto)
# Hosts look for plug-ins in <prefix>/lib/vst3 and <prefix>/lib/lv2 whatever the system's
# library folder (GNUInstallDirs gives lib/<multiarch> for /usr on Debian).
set(plugin_libdir lib)

foreach(format IN ITEMS VST3 LV2 Standalone)
    if(NOT TARGET Kovalto_${format})
        message(STATUS "Install rules: the ${format} format is not built, so it is not installed")
    endif()
endforeach()

# A bundle copied by hand carries its own factory kit; installed, the plug-ins find the one in
# share/kovalto instead, so the bundles' copies stay behind.
if(TARGET Kovalto_VST3)
    # The target's file is Kovalto.vst3/Contents/<arch>-linux/Kovalto.so; the bundle's
    # Contents/Resources holds only its factory kit.
    install(DIRECTORY $<TARGET_FILE_DIR:Kovalto_VST3> DESTINATION ${plugin_libdir}/vst3/Kovalto.vst3/Contents
            USE_SOURCE_PERMISSIONS)
endif()
if(TARGET Kovalto_LV2)
    install(DIRECTORY $<TARGET_FILE_DIR:Kovalto_LV2>/ DESTINATION ${plugin_libdir}/lv2/Kovalto.lv2
            USE_SOURCE_PERMISSIONS PATTERN FactoryKit EXCLUDE)
endif()
if(TARGET Kovalto_Standalone)
    install(PROGRAMS $<TARGET_FILE:Kovalto_Standalone> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME kovalto)
endif()
install(TARGETS kovalto-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tools/FactoryKit/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kovalto/FactoryKit)

# The bundles and the Standalone are not install(TARGETS) files, so `--strip` (and CPack's
# stripping) would pass them by: strip every installed binary here.
set(installed_binaries ${CMAKE_INSTALL_BINDIR}/kovalto ${CMAKE_INSTALL_BINDIR}/kovalto-render
    ${plugin_libdir}/vst3/Kovalto.vst3/Contents/*/Kovalto.so ${plugin_libdir}/lv2/Kovalto.lv2/libKovalto.so)
install(CODE "set(kovalto_installed_binaries \"${installed_binaries}\")\nset(kovalto_strip \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary IN LISTS kovalto_installed_binaries)
            file(GLOB found "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${binary}")
            foreach(file IN LISTS found)
                execute_process(COMMAND "${kovalto_strip}" --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endforeach()
    endif()
]])

install(FILES ${packaging_dir}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${packaging_dir}/${app_id}.metainfo.xml.in ${generated_dir}/${app_id}.metainfo.xml @ONLY)
install(FILES ${generated_dir}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as drawn, and PNGs of it at the sizes menus and docks ask for.
install(FILES ${packaging_dir}/kovalto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(KOVALTO_RSVG_CONVERT rsvg-convert)
if(NOT KOVALTO_RSVG_CONVERT)
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the icon's PNGs are not made or installed")
endif()
set(icon_pngs)
foreach(size IN ITEMS 16 32 48 64 128 256)
    if(KOVALTO_RSVG_CONVERT)
        set(png ${generated_dir}/icons/${size}x${size}/kovalto.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/icons/${size}x${size}
            COMMAND ${KOVALTO_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${packaging_dir}/kovalto.svg
            DEPENDS ${packaging_dir}/kovalto.svg
            VERBATIM)
        list(APPEND icon_pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endif()
endforeach()

# The man page is the renderer's own --help and --version text, laid out by help2man, and
# compressed as Debian installs man pages.
find_program(KOVALTO_HELP2MAN help2man)
set(man_page)
if(KOVALTO_HELP2MAN)
    set(man_page ${generated_dir}/kovalto-render.1.gz)
    add_custom_command(OUTPUT ${man_page}
        COMMAND ${KOVALTO_HELP2MAN} --no-info --no-discard-stderr --section 1
                --name "render a MIDI file through a Kovalto drum kit into a WAV file"
                --output ${generated_dir}/kovalto-render.1 $<TARGET_FILE:kovalto-render>
        COMMAND gzip -9nf ${generated_dir}/kovalto-render.1
        DEPENDS kovalto-render
        VERBATIM)
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(WARNING "help2man not found: the kovalto-render man page is not made or installed")
endif()

# What Debian asks of every package's documentation folder: the copyright and a changelog in
# its own format, compressed reproducibly.
configure_file(${packaging_dir}/copyright.in ${generated_dir}/copyright @ONLY)
configure_file(${packaging_dir}/changelog.Debian.in ${generated_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${generated_dir}/changelog.gz
    COMMAND gzip -9nkf ${generated_dir}/changelog
    DEPENDS ${generated_dir}/changelog
    VERBATIM)
install(FILES ${generated_dir}/copyright ${generated_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kovalto)

add_custom_target(kovalto_install_files ALL DEPENDS ${icon_pngs} ${man_page} ${generated_dir}/changelog.gz)
