# Writes build_info.h with today's date. Run at every build; configure_file
# rewrites the header only when the date has changed, so nothing recompiles
# needlessly.
string(TIMESTAMP TONARA_BUILD_DATE "%Y-%m-%d")
configure_file(${IN} ${OUT} @ONLY)
