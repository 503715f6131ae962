# What `cmake --install` puts in place, in the GNU install directories: the program and its
# launcher, the shipped settings files as read-only templates, the desktop entry, the icon and the
# README.
include(GNUInstallDirs)

install(TARGETS quillmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The templates are only ever copied by the launcher, never changed in place.
foreach(settings_file language/russian.ini color/color.ini)
    get_filename_component(settings_folder ${settings_file} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/res/settings/${settings_file}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmar/settings/${settings_folder}
        PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endforeach()

# quillmar_install_icon(<png>): installs the image into the hicolor theme under the size its PNG
# header gives, so that the folder always matches the picture.
function(quillmar_install_icon png)
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${png} is not a PNG image")
    endif()
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT width EQUAL height)
        message(FATAL_ERROR "${png} is ${width}x${height}; theme icons are square")
    endif()
    install(FILES ${png}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${width}x${height}/apps
        RENAME quillmar.png)
endfunction()
quillmar_install_icon(${PROJECT_SOURCE_DIR}/res/icons/128.png)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The launcher and the desktop entry name installed places, which are final only at install time
# (`cmake --install --prefix` may change the prefix), so they are written then.
install(CODE "
    set(QUILLMAR_INSTALL_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
    set(QUILLMAR_INSTALL_DATADIR [==[${CMAKE_INSTALL_DATADIR}]==])
    set(QUILLMAR_TEMPLATE_DIR [==[${PROJECT_SOURCE_DIR}/res/desktop]==])
    include([==[${CMAKE_CURRENT_LIST_DIR}/InstallGeneratedFiles.cmake]==])
")
