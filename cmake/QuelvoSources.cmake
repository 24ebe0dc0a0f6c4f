# Source lists are gathered by folder so that a new module only needs its files
# dropped in the right place; the folder decides the target (see README, Layout).

# Platform files end in _win or _linux; keep only the ones for this system.
function(quelvo_platform_filter out_var)
  set(_kept)
  foreach(_file ${ARGN})
    if(WIN32 AND _file MATCHES "_linux\\.(cpp|h)$")
      continue()
    endif()
    if(NOT WIN32 AND _file MATCHES "_win\\.(cpp|h)$")
      continue()
    endif()
    list(APPEND _kept ${_file})
  endforeach()
  set(${out_var} ${_kept} PARENT_SCOPE)
endfunction()

function(quelvo_glob out_var)
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${_found} PARENT_SCOPE)
endfunction()
