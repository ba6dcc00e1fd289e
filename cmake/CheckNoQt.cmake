# Fails when the executable EXE needs a Qt library, directly or through another shared
# library: run after linking a program that must start without Qt.
#   cmake -DEXE=path/to/program -P CheckNoQt.cmake
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${EXE}
  RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
foreach(library IN LISTS resolved unresolved)
  get_filename_component(name ${library} NAME)
  if(name MATCHES "^libQt")
    message(FATAL_ERROR "${EXE} needs ${name}: a Qt library reached its link")
  endif()
endforeach()
