# Run by `cmake --install` (LQ_DEMO_FILES: the demo module's files in the source tree). A program
# folder is the learner's: the demo module's files are copied into its Data/ only where they are
# missing, so a later install never overwrites a file the learner has changed there.
foreach(file IN LISTS LQ_DEMO_FILES)
  get_filename_component(name "${file}" NAME)
  set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Data/${name}")
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Kept: ${installed}")
  else()
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/Data" TYPE FILE FILES "${file}")
  endif()
endforeach()
