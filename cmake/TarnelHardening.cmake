# A Release build (what `make install` and `make package` build) gets Debian's hardening: the
# flags `dpkg-buildflags` gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all on Debian 12 (the
# compiler makes position-independent executables by default): a stack protector, fortified
# C library calls, format checks, and a read-only relocation table resolved at start (full
# RELRO, BIND_NOW). Other builds keep their own flags (the tests' checks need none of these).
option(TARNEL_HARDENING "Build a Release binary with Debian's hardening flags" ON)
if(TARNEL_HARDENING AND CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Fortified calls need the optimiser, which a Release build runs.
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
