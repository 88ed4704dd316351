# The Debian dependency of a library that the game loads at run time, and
# that the linker's list (dpkg-shlibdeps) therefore does not see: the package
# that holds the library's SONAME file on the building system, with the
# version its shlibs file asks for, so the name is that of the Debian release
# the package is built on (libasound2 on 12, libasound2t64 on 13).
#   quorvel_deb_runtime_dependency(<out-var> <library-dir> <soname>)
# leaves <out-var> empty where dpkg does not know the file.
function(quorvel_deb_runtime_dependency out dir soname)
  set(${out} "" PARENT_SCOPE)
  find_program(QUORVEL_DPKG_QUERY dpkg-query)
  if(NOT QUORVEL_DPKG_QUERY)
    return()
  endif()
  # On a merged-/usr system FindALSA may have found /lib; dpkg lists /usr/lib.
  set(candidates "${dir}/${soname}")
  if(dir MATCHES "^/lib")
    list(APPEND candidates "/usr${dir}/${soname}")
  endif()
  set(owner "")
  foreach(file IN LISTS candidates)
    execute_process(COMMAND ${QUORVEL_DPKG_QUERY} -S "${file}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE found ERROR_QUIET)
    # "libasound2t64:amd64: /usr/lib/x86_64-linux-gnu/libasound.so.2"; a
    # diversion's lines do not match.
    if(rc EQUAL 0 AND found MATCHES "(^|\n)([^ :\n]+)(:[a-z0-9]+)?: /")
      set(owner "${CMAKE_MATCH_2}")
      set(package "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      break()
    endif()
  endforeach()
  if(NOT owner)
    return()
  endif()
  set(dependency "${owner}")
  # "libasound 2 libasound2t64 (>= 1.2.14)" for libasound.so.2
  if(soname MATCHES "^(.+)\\.so\\.([0-9.]+)$")
    set(library "${CMAKE_MATCH_1}")
    set(version "${CMAKE_MATCH_2}")
    execute_process(COMMAND ${QUORVEL_DPKG_QUERY} --control-path "${package}" shlibs
                    OUTPUT_VARIABLE shlibs_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(shlibs_file AND EXISTS "${shlibs_file}")
      file(STRINGS "${shlibs_file}" lines)
      foreach(line IN LISTS lines)
        if(line MATCHES "^${library} ${version} (.+)$")
          set(dependency "${CMAKE_MATCH_1}")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${dependency}" PARENT_SCOPE)
endfunction()
