# Writes the font configuration IN as a C++ string constant into OUT.
file(READ ${IN} content)
string(FIND "${content}" ")ovfc\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw string delimiter")
endif()
file(WRITE ${OUT} "// Generated from fonts/fonts.conf; do not edit.\nnamespace plat::gdi_detail {\nextern const char kFontsConf[];\nconst char kFontsConf[] = R\"ovfc(${content})ovfc\";\n}\n")
