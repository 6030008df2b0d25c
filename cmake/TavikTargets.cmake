# Warnings are errors in our own code; third-party headers come in as system includes.
function(tavik_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endfunction()

# Collects the sources of one folder tree (new files are picked up at build time).
function(tavik_sources out_var)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
