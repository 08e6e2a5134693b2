# Steps shared by the cmake -P scripts that compile text files into C++ sources.

# Sets <out_var> to a C++ raw string literal holding <text>; fails when the text contains the
# literal's closing sequence. <what> names the text in that message.
function(embed_raw_string out_var text delimiter what)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${what} contains the raw string delimiter )${delimiter}\"")
  endif()
  set(${out_var} "R\"${delimiter}(${text})${delimiter}\"" PARENT_SCOPE)
endfunction()

# Writes <content> to <path> only when it differs, so an unchanged tree rebuilds nothing.
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
