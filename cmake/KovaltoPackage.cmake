# `cpack -G DEB` in a build folder makes kovalto_<version>_<arch>.deb from the install rules.
set(CPACK_PACKAGE_NAME kovalto)
set(CPACK_PACKAGE_VENDOR "Kovalto developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kovalto developers <${KOVALTO_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drum sampler plug-in (VST3, LV2) and standalone app")
set(CPACK_PACKAGE_DESCRIPTION
"Kovalto is a drum sampler: an instrument plug-in for VST3 and LV2 hosts and a
standalone application. Each of its 64 pads plays a sample, a folder of
velocity layers or a kit's own layers with round robin, through its own
envelope, pitch, pan, filter and effects, into a stereo output with a master
section or into six auxiliary outputs.

It opens Kovalto kits, Hydrogen drum kits and SFZ drum kits, and comes with a
factory kit. The kovalto-render command plays a MIDI file through a kit
offline into a WAV file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries at run time (the window of the Standalone and the plug-ins'
# editors), so the binaries' own dependencies do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxcursor1, libxinerama1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS hydrogen-drumkits)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
