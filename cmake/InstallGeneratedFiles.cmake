# Runs at install time (from the install rules of QuillmarInstall.cmake): writes the launcher and
# the desktop entry for the prefix of this install and installs them. Expects
# QUILLMAR_INSTALL_BINDIR, QUILLMAR_INSTALL_DATADIR (as GNUInstallDirs gives them),
# and QUILLMAR_TEMPLATE_DIR.

function(quillmar_full_install_dir dir result)
    if(IS_ABSOLUTE "${dir}")
        set(${result} "${dir}" PARENT_SCOPE)
    else()
        get_filename_component(full "${CMAKE_INSTALL_PREFIX}/${dir}" ABSOLUTE)
        set(${result} "${full}" PARENT_SCOPE)
    endif()
endfunction()

# quillmar_desktop_exec_argument(<path> <result>): <path> as one argument of a desktop entry's
# Exec key. An argument holding a reserved character is quoted, with ", `, $ and \ escaped inside
# the quotes; % is doubled; then the string escaping of the entry's values doubles every \.
function(quillmar_desktop_exec_argument path result)
    if(path MATCHES "[\n\r\t]")
        message(FATAL_ERROR "the path \"${path}\" holds a line break or a tab")
    endif()
    set(argument "${path}")
    if(argument MATCHES "[ \"'\\\\><~|&;$*?#()`]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" argument "${argument}")
        set(argument "\"${argument}\"")
    endif()
    if(argument MATCHES "%")
        message(WARNING "The launcher's path \"${path}\" holds a %: the desktop entry writes it as "
            "%% as desktop entries want, but some desktops (those built on GLib) cannot start it.")
        string(REPLACE "%" "%%" argument "${argument}")
    endif()
    string(REPLACE "\\" "\\\\" argument "${argument}")
    set(${result} "${argument}" PARENT_SCOPE)
endfunction()

quillmar_full_install_dir("${QUILLMAR_INSTALL_BINDIR}" full_bindir)
quillmar_full_install_dir("${QUILLMAR_INSTALL_DATADIR}" full_datadir)

# The launcher finds the templates relative to its own place, so that a staged install works
# where it stands. The path goes into single quotes in the script.
file(RELATIVE_PATH QUILLMAR_SETTINGS_FROM_BINDIR
    "${full_bindir}" "${full_datadir}/quillmar/settings")
string(REPLACE "'" "'\\''" QUILLMAR_SETTINGS_FROM_BINDIR "${QUILLMAR_SETTINGS_FROM_BINDIR}")
quillmar_desktop_exec_argument("${full_bindir}/quillmar-launch" QUILLMAR_DESKTOP_EXEC)

# quillmar_install_generated(<template> <folder> <name> <permissions>...): the template with its
# @VARIABLES@ filled in, written straight into the installed folder (under DESTDIR): no shared
# scratch file, so that installs to different places can run side by side.
function(quillmar_install_generated template folder name)
    set(destination "$ENV{DESTDIR}${folder}/${name}")
    message(STATUS "Installing: ${destination}")
    file(READ "${QUILLMAR_TEMPLATE_DIR}/${template}" content)
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
    file(CONFIGURE OUTPUT "${destination}" CONTENT "${content}" @ONLY)
    file(CHMOD "${destination}" PERMISSIONS ${ARGN})
    # The manifest lists installed places without DESTDIR, as CMake's own rules do.
    set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${folder}/${name}"
        PARENT_SCOPE)
endfunction()

quillmar_install_generated(quillmar-launch.in "${full_bindir}" quillmar-launch
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
quillmar_install_generated(quillmar.desktop.in "${full_datadir}/applications" quillmar.desktop
    OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
