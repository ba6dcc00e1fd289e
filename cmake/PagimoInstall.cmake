# The installation: `cmake --install` lays out PREFIX/lib/pagimo/ as the build's bin/
# (the programs beside "test.tif", "help.pdf", "ocr/" with the engine and its data and
# "twain/" with the scanner source manager, so every program finds them beside itself), links to the programs in PREFIX/bin, and
# the desktop's menu entry with the program's icon in the hicolor theme.
include(GNUInstallDirs)

set(PAGIMO_INSTALL_APPDIR lib/pagimo)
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
install(FILES ${pagimo_bin}/test.tif ${pagimo_bin}/help.pdf DESTINATION ${PAGIMO_INSTALL_APPDIR})
install(PROGRAMS ${pagimo_bin}/ocr/tesseract DESTINATION ${PAGIMO_INSTALL_APPDIR}/ocr)
install(FILES ${pagimo_bin}/ocr/tessdata/eng.traineddata ${pagimo_bin}/ocr/tessdata/osd.traineddata
        DESTINATION ${PAGIMO_INSTALL_APPDIR}/ocr/tessdata)

# The icon at each size, drawn from the vector picture at build time.
set(pagimo_icon_pngs)
foreach(size IN LISTS PAGIMO_ICON_SIZES)
  set(png ${pagimo_icon_build}/${size}x${size}/pagimo.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pagimo_icon_build}/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:pagimo-make-assets> icon ${pagimo_desktop_src}/pagimo.svg ${size} ${png}
    DEPENDS pagimo-make-assets ${pagimo_desktop_src}/pagimo.svg
    COMMENT "Drawing the ${size} pixel program icon")
  list(APPEND pagimo_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(pagimo_icons ALL DEPENDS ${pagimo_icon_pngs})
install(FILES ${pagimo_desktop_src}/pagimo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# At install time, when the prefix is known (`cmake --install --prefix` may change it):
# the links in bin/ and the menu entry naming the installed program.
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
  set(PAGIMO_LAUNCHER \"\${prefix}/${CMAKE_INSTALL_BINDIR}/pagimo\")
  configure_file(\"${pagimo_desktop_src}/pagimo.desktop.in\" \"${CMAKE_BINARY_DIR}/desktop/pagimo.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/desktop/pagimo.desktop\"
       DESTINATION \"\${prefix}/${CMAKE_INSTALL_DATADIR}/applications\")
")
