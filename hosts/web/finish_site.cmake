# Run by the web build once the page's files are made (cmake -P): writes the service worker,
# whose version is a digest of every file it keeps, so that a changed file is a new version
# that browsers fetch on their next visit; then a gzip and (when Debian's brotli is there) a
# brotli copy of each file, for a static host that serves pre-compressed files.
#   SITE      the site folder
#   FILES     the files the page is made of (absolute paths in SITE)
#   TEMPLATE  sw.js.in
#   GZIP, BROTLI  the compressors (BROTLI may be empty or NOTFOUND)
set(digests "")
set(names "")
foreach(file IN LISTS FILES)
  file(SHA256 ${file} digest)
  get_filename_component(name ${file} NAME)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND names "  '${name}',\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
set(BRAKMOR_SITE_VERSION ${version})
set(BRAKMOR_SITE_FILES "${names}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)

foreach(file IN LISTS FILES ITEMS ${SITE}/sw.js)
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -k -f ${file} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli ${file} failed")
    endif()
  endif()
endforeach()
file(WRITE ${SITE}/compressed.stamp "${version}\n")
