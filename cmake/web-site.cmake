# The web site's wasm modules (scripts/build-web). The site is built twice:
# with pthreads, for pages served cross-origin isolated, and without, for the
# others; a module of the second build has "-single" after its name. Every
# module lands in site/ of the build folder, which scripts/build-web copies
# into the site beside host-web/'s files.
if(BRELVO_WEB_THREADS)
  set(BRELVO_WEB_SUFFIX "")
else()
  set(BRELVO_WEB_SUFFIX "-single")
endif()
set(BRELVO_WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# brelvo_web_module(target NAME name [OPTIONS link options...]): an executable
# built as name.js and name.wasm (name-single.* without threads) for a web
# worker: a factory function named name_module (name's letters that may
# stand in a JS name, others as _), memory enough for the thread pool.
function(brelvo_web_module target)
  cmake_parse_arguments(arg "" "NAME" "OPTIONS" ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${arg_NAME}${BRELVO_WEB_SUFFIX}
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${BRELVO_WEB_SITE_DIR})
  string(MAKE_C_IDENTIFIER "${arg_NAME}" factory)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=${factory}_module
    -sEXIT_RUNTIME=0 ${arg_OPTIONS}
    # The Windows calls tell a resource number from a name by the address being
    # below 64 KiB, where that system maps nothing; here nothing lies there either.
    -sGLOBAL_BASE=65536)
  # Shared memory that grows is slow for the JS side, so the threaded build
  # takes enough for a picture of the largest size up front.
  if(BRELVO_WEB_THREADS)
    target_link_options(${target} PRIVATE -sPTHREAD_POOL_SIZE=16 -sINITIAL_MEMORY=268435456)
  else()
    target_link_options(${target} PRIVATE -sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1)
  endif()
endfunction()
