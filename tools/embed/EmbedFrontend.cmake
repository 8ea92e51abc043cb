# lyrvan_embed_frontend(TARGET <name> DIST_DIR <folder>
#                       [DEPENDS <files or stamps>...]
#                       [FUNCTION <qualified C++ name>]
#                       [QUALITY <0-11>])
#
# Makes a static library <name> that holds every file of <folder> as one
# Brotli stream, with the script hashes, behind the function
#     lyrvan::config::AssetStore <FUNCTION>()
# (default lyrvan::config::embedded_asset_store, declared in
# config/asset_store.h). Link it together with lyrvan_config.
#
# DEPENDS: what the folder's content comes from (e.g. the stamp of the Vite
# build); without it the folder is taken as part of the source tree and its
# files are globbed. The target gets two properties for tests:
#     LYRVAN_MANIFEST   path of manifest.json (path, stored, decoded, sha256 per file)
#     LYRVAN_DIST_DIR   the folder that was embedded
function(lyrvan_embed_frontend)
  cmake_parse_arguments(E "" "TARGET;DIST_DIR;FUNCTION;QUALITY" "DEPENDS" ${ARGN})
  if(NOT E_TARGET OR NOT E_DIST_DIR)
    message(FATAL_ERROR "lyrvan_embed_frontend: TARGET and DIST_DIR are required")
  endif()
  if(NOT E_FUNCTION)
    set(E_FUNCTION "lyrvan::config::embedded_asset_store")
  endif()
  if(NOT DEFINED E_QUALITY)
    set(E_QUALITY "${LYRVAN_BROTLI_QUALITY}")
  endif()
  if(NOT E_DEPENDS)
    file(GLOB_RECURSE E_DEPENDS CONFIGURE_DEPENDS "${E_DIST_DIR}/*")
  endif()
  string(MAKE_C_IDENTIFIER "${E_TARGET}" prefix)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}.gen")
  add_custom_command(
    OUTPUT "${out}/store.cpp" "${out}/store.S" "${out}/manifest.json"
    COMMAND lyrvan-embed store --dist "${E_DIST_DIR}" --out "${out}" --prefix "${prefix}"
            --function "${E_FUNCTION}" --quality "${E_QUALITY}"
    DEPENDS lyrvan-embed ${E_DEPENDS}
    COMMENT "Embedding ${E_DIST_DIR} (${E_TARGET})"
    VERBATIM)
  add_library(${E_TARGET} STATIC "${out}/store.cpp" "${out}/store.S")
  target_link_libraries(${E_TARGET} PUBLIC lyrvan_config_core)
  # .incbin finds the streams next to store.S, wherever the build folder is.
  target_compile_options(${E_TARGET} PRIVATE "$<$<COMPILE_LANGUAGE:ASM>:-Wa,-I${out}>")
  set_target_properties(${E_TARGET} PROPERTIES
    LYRVAN_MANIFEST "${out}/manifest.json"
    LYRVAN_DIST_DIR "${E_DIST_DIR}")
endfunction()
