# Warnings are errors in our own code; third-party headers come in as system includes.
# Qt's strict defines turn silent conversions (text to URL, bytes to text,
# narrowing in connect) into compile errors.
function(tavik_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE
    QT_NO_URL_CAST_FROM_STRING QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# Collects the sources of one folder tree (new files are picked up at build time).
function(tavik_sources out_var)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# Refuses to configure when one of the sources whose path matches `where`
# includes a header under `folder` (e.g. "TavikApp/UI"): the layering rules
# of docs/architecture.md.
function(tavik_refuse_includes sources where folder reason)
  foreach(source ${sources})
    if(source MATCHES "${where}")
      file(STRINGS ${source} includes REGEX "#include [\"<]${folder}/")
      if(includes)
        message(FATAL_ERROR "${source} includes a header of ${folder}; ${reason}")
      endif()
    endif()
  endforeach()
endfunction()

# Hardening for optimised builds (fortification needs optimisation).
function(tavik_hardening)
  add_compile_options(
    "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>"
    "$<$<NOT:$<CONFIG:Debug>>:-fstack-protector-strong>")
endfunction()
