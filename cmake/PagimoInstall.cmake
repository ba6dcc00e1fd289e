# The installation: `cmake --install` lays out PREFIX/lib/pagimo/ as the build's bin/
# (the programs beside "test.tif", "help.pdf" and "twain/" with the scanner source
# manager, so every program finds them beside itself), links to the programs in
# PREFIX/bin, the menu entries with the programs' icons in the hicolor theme, the
# AppStream metadata, the manual pages and the user guide in the documentation folder.
# The OCR engine and its language data are the system's, run in place; only with
# PAGIMO_INSTALL_ENGINE (for a prefix whose system has none) does lib/pagimo/ocr/ get the
# build's copy of them.
include(GNUInstallDirs)

set(PAGIMO_INSTALL_APPDIR lib/pagimo)
set(PAGIMO_APP_ID example.tarnvik.pagimo)
set(PAGIMO_PLIX_ID example.tarnvik.plix)
set(pagimo_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(pagimo_desktop_src ${PROJECT_SOURCE_DIR}/app/desktop)
set(pagimo_icon_build ${CMAKE_BINARY_DIR}/desktop/icons)
set(PAGIMO_ICON_SIZES 16 22 24 32 48 64 128 256)

install(TARGETS pagimo plix pagimo-cli RUNTIME DESTINATION ${PAGIMO_INSTALL_APPDIR})
# The PDF reader module, loaded from beside the programs.
if(TARGET pagimo-pdf)
  install(TARGETS pagimo-pdf LIBRARY DESTINATION ${PAGIMO_INSTALL_APPDIR})
endif()
# The scanner source manager and its selection dialog, loaded from "twain/" beside the programs.
install(TARGETS pagimo-twain-dsm pagimo-twain-select LIBRARY DESTINATION ${PAGIMO_INSTALL_APPDIR}/twain)
install(FILES ${pagimo_bin}/test.tif ${pagimo_bin}/help.pdf ${pagimo_bin}/help-de.pdf
  DESTINATION ${PAGIMO_INSTALL_APPDIR})
# The copy of the engine is the component "engine": part of the installation with
# PAGIMO_INSTALL_ENGINE, else only when asked for (`cmake --install BUILD --component engine`).
if(PAGIMO_INSTALL_ENGINE)
  set(pagimo_engine_only_when_asked)
else()
  set(pagimo_engine_only_when_asked EXCLUDE_FROM_ALL)
endif()
install(PROGRAMS ${pagimo_bin}/ocr/tesseract DESTINATION ${PAGIMO_INSTALL_APPDIR}/ocr
        COMPONENT engine ${pagimo_engine_only_when_asked})
install(FILES ${pagimo_bin}/ocr/tessdata/eng.traineddata ${pagimo_bin}/ocr/tessdata/osd.traineddata
        DESTINATION ${PAGIMO_INSTALL_APPDIR}/ocr/tessdata COMPONENT engine ${pagimo_engine_only_when_asked})

install(FILES ${pagimo_bin}/help.pdf ${pagimo_bin}/help-de.pdf ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/pagimo.1 ${PROJECT_SOURCE_DIR}/docs/man/plix.1
        ${PROJECT_SOURCE_DIR}/docs/man/pagimo-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pagimo_desktop_src}/${PAGIMO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Each program's icon at each size, drawn from its vector picture at build time.
set(pagimo_icon_pngs)
foreach(icon IN ITEMS pagimo pagimo-plix)
  foreach(size IN LISTS PAGIMO_ICON_SIZES)
    set(png ${pagimo_icon_build}/${size}x${size}/${icon}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pagimo_icon_build}/${size}x${size}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              $<TARGET_FILE:pagimo-make-assets> icon ${pagimo_desktop_src}/${icon}.svg ${size} ${png}
      DEPENDS pagimo-make-assets ${pagimo_desktop_src}/${icon}.svg
      COMMENT "Drawing the ${size} pixel icon ${icon}")
    list(APPEND pagimo_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${pagimo_desktop_src}/${icon}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
add_custom_target(pagimo_icons ALL DEPENDS ${pagimo_icon_pngs})

# At install time, when the prefix is known (`cmake --install --prefix` may change it):
# the links in bin/ and the menu entries naming the installed programs.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(root \"\$ENV{DESTDIR}\${prefix}\")
  file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\")
  file(RELATIVE_PATH target \"\${prefix}/${CMAKE_INSTALL_BINDIR}\" \"\${prefix}/${PAGIMO_INSTALL_APPDIR}\")
  foreach(program pagimo plix pagimo-cli)
    message(STATUS \"Linking: \${root}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    file(REMOVE \"\${root}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    file(CREATE_LINK \"\${target}/\${program}\" \"\${root}/${CMAKE_INSTALL_BINDIR}/\${program}\" SYMBOLIC)
  endforeach()
  foreach(entry \"${PAGIMO_APP_ID}|pagimo\" \"${PAGIMO_PLIX_ID}|plix\")
    string(REPLACE \"|\" \";\" entry \"\${entry}\")
    list(GET entry 0 id)
    list(GET entry 1 program)
    set(PAGIMO_LAUNCHER \"\${prefix}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    configure_file(\"${pagimo_desktop_src}/\${id}.desktop.in\" \"${CMAKE_BINARY_DIR}/desktop/\${id}.desktop\" @ONLY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/desktop/\${id}.desktop\"
         DESTINATION \"\${prefix}/${CMAKE_INSTALL_DATADIR}/applications\")
  endforeach()
")
