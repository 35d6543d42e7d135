# `cmake --install BUILD --prefix PREFIX`: the programs under PREFIX/bin, and
# everything the ready-to-run folder holds beside them (core and board
# scripts, sounds, the demo cartridge) under PREFIX/share/romulet, where the
# command line looks for its scripts when neither --scripts nor the working
# folder names any. The man page and the bash completion go where man and
# bash-completion look for them.
foreach(program romulet romulet-cli romulet-script)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${ROMULET_RUN_DIR}/ DESTINATION ${ROMULET_INSTALL_DATADIR}
  FILES_MATCHING
    PATTERN "*.nut" PATTERN "*.ad" PATTERN "*.ae" PATTERN "*.af" PATTERN "*.ag"
    PATTERN "*.wav" PATTERN "samples/*")
install(FILES ${CMAKE_SOURCE_DIR}/docs/romulet-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/tools/completion/romulet-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME romulet-cli)
# The udev rule that lets a user open the reader; copied into place by hand
# (see the README), since /etc is not under the prefix.
install(FILES ${CMAKE_SOURCE_DIR}/tools/udev/60-romulet.rules DESTINATION ${ROMULET_INSTALL_DATADIR}/udev)
