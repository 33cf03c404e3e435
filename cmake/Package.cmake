# The Debian package (CPack's DEB generator, which needs no network): what cmake --install
# puts in place, under /usr, stripped, with the libraries the program links or loads declared
# as dependencies. Installs with: apt install ./corvelo_<version>_amd64.deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvelo)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Weekly founder cockpit with an assistant server")
set(CPACK_PACKAGE_DESCRIPTION "Corvelo keeps a solo founder's weekly cockpit (goals, actions, signals, questions and a contacts pipeline) in one JSON file, in a desktop window and through corvelo mcp, a Model Context Protocol server for AI assistants.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmora.app)
# Linked by the program and its window module, and loaded with dlopen: libcurl (updates and
# notices), GdkPixbuf and pixman (the window icon), Xlib (a lost display). The package test
# derives the same list from the built binaries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libfmt9, libsimdjson14, libicu72, libssl3, libglib2.0-0, libgtk-3-0, libwebkit2gtk-4.1-0, libjavascriptcoregtk-4.1-0, libgdk-pixbuf-2.0-0, libpixman-1-0, libcurl4, libx11-6")
include(CPack)
