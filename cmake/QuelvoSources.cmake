# Source lists are gathered by folder so that a new module only needs its files
# dropped in the right place; the folder decides the target (see README, Layout).

function(quelvo_glob out_var)
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${_found} PARENT_SCOPE)
endfunction()
