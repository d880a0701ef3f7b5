# Each library exports only its own folder, under the path its headers are
# included by ("odesolve/solver/rk4.h"): a folder that links a library reaches
# that library's headers and, through it, the folders below; a folder below
# cannot reach one above. The include root is a directory in the build tree
# holding a link to the folder.
function(own_folder_root out)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${folder}")
  set(root "${PROJECT_BINARY_DIR}/include/${name}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

function(export_own_folder target)
  own_folder_root(root)
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# For a folder of programs (the benchmarks): its own headers, for every target in it.
function(include_own_folder)
  own_folder_root(root)
  include_directories("${root}")
endfunction()
