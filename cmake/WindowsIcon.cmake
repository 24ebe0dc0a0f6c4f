# The Windows executable's icon, made at build time from the program's SVG:
# rsvg-convert (librsvg2-bin) draws each size, ImageMagick packs them into one
# .ico. quelvo_windows_icon(VAR) sets VAR to the folder that holds
# quelvo-zereraz.ico, to be put on the resource compiler's include path, and
# adds the target quelvo_windows_icon that makes it.

function(quelvo_windows_icon out_dir_var)
  find_program(QUELVO_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(QUELVO_MAGICK_CONVERT convert REQUIRED)
  set(_svg ${CMAKE_SOURCE_DIR}/packaging/icons/quelvo-zereraz.svg)
  set(_dir ${CMAKE_BINARY_DIR}/generated/icon)
  set(_pngs)
  set(_commands)
  foreach(_size 16 24 32 48 64 256)
    set(_png ${_dir}/quelvo-zereraz-${_size}.png)
    list(APPEND _pngs ${_png})
    list(APPEND _commands COMMAND ${QUELVO_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_svg})
  endforeach()
  add_custom_command(
    OUTPUT ${_dir}/quelvo-zereraz.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    ${_commands}
    COMMAND ${QUELVO_MAGICK_CONVERT} ${_pngs} ${_dir}/quelvo-zereraz.ico
    DEPENDS ${_svg}
    COMMENT "Drawing the Windows icon from quelvo-zereraz.svg"
    VERBATIM)
  add_custom_target(quelvo_windows_icon DEPENDS ${_dir}/quelvo-zereraz.ico)
  set(${out_dir_var} ${_dir} PARENT_SCOPE)
endfunction()
