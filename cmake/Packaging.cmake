# Installation and the Debian package.
#
# `cmake --install B --prefix P` lays out:
#   P/bin/{Pelorin,Calvix,fiscnfe}
#   P/lib/systemd/user/pelorin.{service,timer}   one run every two hours
#   P/share/fiscnfe/Pelorin.desktop              autostart entry (tray)
#   P/share/fiscnfe/enderecos-exemplo.ini        endpoint override example
#   P/share/fiscnfe/DanfeTemplate.json           the DANFE template, as compiled in
#   P/share/fiscnfe/exemplo/                     a sample application folder
#   P/share/doc/pelorin/README.md
# The endpoint tables and the DANFE template are compiled into the programs,
# so an installed program needs nothing from the prefix at run time; the
# copies under share/ are for reading and for the override file.
include(GNUInstallDirs)

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gerados ${PROJECT_BINARY_DIR}/packaging)
# The unit and the desktop entry name the programs by their installed path:
# made at install time, so `cmake --install --prefix P` and cpack (/usr) get
# their own prefix.
install(CODE "
  set(FISC_BIN_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(FISC_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/pelorin\")
  configure_file(\"${_pkg}/pelorin.service.in\" \"${_gerados}/pelorin.service\" @ONLY)
  configure_file(\"${_pkg}/Pelorin.desktop.in\" \"${_gerados}/Pelorin.desktop\" @ONLY)
")

# fiscnfe installs itself (src/tools/fiscnfe).
foreach(_prog Pelorin Calvix)
  if(TARGET ${_prog})
    install(TARGETS ${_prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${_gerados}/pelorin.service ${_pkg}/pelorin.timer
        DESTINATION lib/systemd/user)
install(FILES ${_gerados}/Pelorin.desktop ${_pkg}/enderecos-exemplo.ini
              ${PROJECT_SOURCE_DIR}/src/nfe/danfere/DanfeTemplate.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fiscnfe)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/fiscnfe/exemplo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelorin)

# The .deb: its dependencies are the packages of the shared libraries the
# programs link (dpkg-shlibdeps), plus what they load at run time: Qt's
# platform plugins (offscreen, xcb) and the Liberation fonts of the DANFE.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipe Pelorin <pelorin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "NF-e para empresas destinatárias: agente Pelorin, DANFE Calvix, fiscnfe")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libengine-pkcs11-openssl, p11-kit-modules")
set(CPACK_STRIP_FILES ON)
include(CPack)
