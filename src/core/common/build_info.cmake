# Writes build_info.h with today's date and the version given as
# TONARA_VERSION. Run at every build; configure_file rewrites the header only
# when its text has changed, so nothing recompiles needlessly.
string(TIMESTAMP TONARA_BUILD_DATE "%Y-%m-%d")
configure_file(${IN} ${OUT} @ONLY)
