# Run by CPack on the staged files before it builds the Debian package: Debian
# keeps the programs of the games section in /usr/games, where
# `cmake --install` uses the GNU bin directory.
set(staged ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(RENAME ${staged}/${CPACK_TAVLON_BINDIR} ${staged}/games)
