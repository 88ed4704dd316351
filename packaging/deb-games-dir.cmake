# Debian keeps games in /usr/games: the package moves the staged executable there,
# while a plain install keeps it in bin/.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/Quorvel")
foreach(exe IN LISTS staged)
  get_filename_component(bin_dir "${exe}" DIRECTORY)
  get_filename_component(prefix "${bin_dir}" DIRECTORY)
  file(MAKE_DIRECTORY "${prefix}/games")
  file(RENAME "${exe}" "${prefix}/games/Quorvel")
  # file(REMOVE) leaves directories alone; an empty bin/ would ship as such.
  file(GLOB rest "${bin_dir}/*")
  if(NOT rest)
    file(REMOVE_RECURSE "${bin_dir}")
  endif()
endforeach()
