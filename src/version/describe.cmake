# cmake -DSOURCE_DIR= -DGIT= -DVERSION= -DTEMPLATE= -DOUTPUT= -P describe.cmake
# Writes OUTPUT only when the text changes (configure_file), so an unchanged
# description rebuilds nothing.
set(KESTREL_VERSION_TEXT "${VERSION}")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --tags
                  OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND description)
    string(APPEND KESTREL_VERSION_TEXT " (git ${description})")
  endif()
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
