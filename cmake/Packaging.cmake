# The Linux package (scripts/release-deb): the program with its pictures in one folder, since it
# finds them beside itself, a command on PATH, a desktop entry and the icons.
set(QUILLMAR_PACKAGE_DIR lib/quillmar-launcher)
install(TARGETS quillmar-launcher RUNTIME DESTINATION ${QUILLMAR_PACKAGE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${QUILLMAR_PACKAGE_DIR}/assets
        PATTERN "*.pem" EXCLUDE PATTERN "*.bmp" EXCLUDE)
# The program resolves its own folder through /proc/self/exe, so a link on PATH is enough.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package-links)
file(CREATE_LINK ../${QUILLMAR_PACKAGE_DIR}/quillmar-launcher ${PROJECT_BINARY_DIR}/package-links/quillmar-launcher
     SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/package-links/quillmar-launcher DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/quillmar-launcher.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/quillmar-window.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME quillmar-launcher.png)
install(FILES ${PROJECT_SOURCE_DIR}/assets/quillmar-mark.png DESTINATION share/icons/hicolor/128x128/apps
        RENAME quillmar-launcher.png)
# The copyright file (made from what the program linked), the changelog and the man page:
# scripts/release-deb writes them below package-doc/ before it packs.
install(DIRECTORY ${PROJECT_BINARY_DIR}/package-doc/ DESTINATION share OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/lintian-overrides DESTINATION share/lintian/overrides
        RENAME quillmar-launcher)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmar-launcher)
set(CPACK_PACKAGE_VERSION ${QUILLMAR_VERSION})
set(CPACK_PACKAGE_VENDOR Quillmar)
set(CPACK_PACKAGE_CONTACT "Quillmar <launcher@quillmar.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop launcher of the Quillmar community's Minecraft servers")
set(CPACK_PACKAGE_DESCRIPTION
    "Sign in with a Quillmar account, pick one of the community's modded Minecraft
servers and press play: the launcher finds or installs Java 17, brings the
server's mod pack and Forge up to date, checks every file it downloads against
its digest and starts the game connected to the server. It reports how the
game ended and suggests what to do about the most common crashes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A launcher, not a game: the program that starts the game lives outside /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries' packages come from the program's own links; the rest it may use at run time:
# libsecret, loaded when the sign-in is first kept, the secret service's keyring, Qt's Russian
# dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0, qt6-translations-l10n, gnome-keyring | kwalletmanager, xdg-utils")
include(CPack)
