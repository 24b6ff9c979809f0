# Run by `cmake --install` after the program is in place: writes the files that name
# the installed program's full path, which is known only now (--prefix may change it):
# the desktop entry, the plug-in's configuration and the bin/ link. DESTDIR, when
# set, is put in front of every path written but never into the files' contents.
#
# Set before it runs (install(CODE)): QUILL_INSTALL_SOURCE (this folder),
# QUILL_INSTALL_WORK (a folder of the build for the generated files). Each install
# run generates into a folder of its own there and removes it afterwards, so that
# installs run at once (into two prefixes, or by two packagers) never install each
# other's files.

get_filename_component(quill_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(QUILL_INSTALLED_PROGRAM "${quill_prefix}/lib/quillmere/Quillmere")
set(QUILL_INSTALLED_LINK "${quill_prefix}/bin/Quillmere")
# /usr keeps its system-wide configuration in /etc; any other prefix in PREFIX/etc.
if(quill_prefix STREQUAL "/usr")
  set(quill_xdg "/etc/xdg")
else()
  set(quill_xdg "${quill_prefix}/etc/xdg")
endif()

# This run's folder: CMake seeds its random strings from the system's random source.
string(RANDOM LENGTH 16 quill_run)
set(quill_work "${QUILL_INSTALL_WORK}/${quill_run}")
file(MAKE_DIRECTORY "${quill_work}")
configure_file("${QUILL_INSTALL_SOURCE}/quillmere.desktop.in" "${quill_work}/quillmere.desktop" @ONLY)
configure_file("${QUILL_INSTALL_SOURCE}/Quillmere.conf.in" "${quill_work}/Quillmere.conf" @ONLY)
file(INSTALL DESTINATION "${quill_prefix}/share/applications" TYPE FILE FILES "${quill_work}/quillmere.desktop")
file(INSTALL DESTINATION "${quill_xdg}/Norvane/Pictoria" TYPE FILE FILES "${quill_work}/Quillmere.conf")

# bin/Quillmere: a relative link, so that the tree works wherever DESTDIR puts it. The
# program finds its Languages/, Images/ and help/ through its own resolved path.
file(CREATE_LINK "../lib/quillmere/Quillmere" "${quill_work}/Quillmere" SYMBOLIC)
file(INSTALL DESTINATION "${quill_prefix}/bin" TYPE PROGRAM FILES "${quill_work}/Quillmere")
file(REMOVE_RECURSE "${quill_work}")
