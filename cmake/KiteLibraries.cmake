# Each library is every .cpp below its folder, so new files need no CMake edit.
# A library with no sources yet is an INTERFACE library, which keeps the
# targets linkable while a layer is still empty.
function(kite_glob_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  set(KITE_LIBRARY_SCOPE ${scope} PARENT_SCOPE)
endfunction()
