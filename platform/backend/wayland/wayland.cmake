# The Wayland backend: libwayland-client, xkbcommon for keys, and the
# protocols' client code made at build time by wayland-scanner. xdg-shell
# comes from wayland-protocols; the two wlr protocols that sway offers are
# in no Debian package of their own, so their descriptions sit in protocols/.
pkg_check_modules(MARVISTO_WAYLAND_DEPS REQUIRED IMPORTED_TARGET wayland-client wayland-cursor xkbcommon)
pkg_check_modules(MARVISTO_WAYLAND_SCANNER REQUIRED wayland-scanner wayland-protocols)
pkg_get_variable(_wl_scanner wayland-scanner wayland_scanner)
# Also for the tests' own protocols, made in their folders.
set(MARVISTO_WAYLAND_SCANNER_BIN ${_wl_scanner} CACHE INTERNAL "wayland-scanner")
pkg_get_variable(MARVISTO_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

# marvisto_wayland_protocol_library(<target> <xml>...): a library of the protocols'
# client code, with their headers (<name>-client.h) on its include path.
# The code is tables of interfaces, in C, which the client library and a
# test's server library both fit; the C++-only warning flags mean nothing to it.
function(marvisto_wayland_protocol_library target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${out})
  set(code)
  foreach(xml IN LISTS ARGN)
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(
      OUTPUT ${out}/${name}-client.h ${out}/${name}.c
      COMMAND ${MARVISTO_WAYLAND_SCANNER_BIN} client-header ${xml} ${out}/${name}-client.h
      COMMAND ${MARVISTO_WAYLAND_SCANNER_BIN} private-code ${xml} ${out}/${name}.c
      DEPENDS ${xml}
      COMMENT "wayland-scanner: ${name}"
      VERBATIM)
    list(APPEND code ${out}/${name}.c ${out}/${name}-client.h)
  endforeach()
  add_library(${target} STATIC ${code})
  get_target_property(opts ${target} COMPILE_OPTIONS)
  if(opts)
    list(REMOVE_ITEM opts -Wnon-virtual-dtor)
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${opts}")
  endif()
  target_include_directories(${target} PUBLIC ${out})
endfunction()

marvisto_wayland_protocol_library(marvisto_wayland_protocols
  ${MARVISTO_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  ${CMAKE_CURRENT_SOURCE_DIR}/backend/wayland/protocols/wlr-layer-shell-unstable-v1.xml
  ${CMAKE_CURRENT_SOURCE_DIR}/backend/wayland/protocols/wlr-input-inhibitor-unstable-v1.xml)

target_sources(win16 PRIVATE
  backend/wayland/wayland.cpp
  backend/wayland/wayland_wake.cpp
  backend/wayland/wayland_outputs.cpp
  backend/wayland/wayland_seat.cpp
  backend/wayland/wayland_shells.cpp
  backend/wayland/wayland_present.cpp
  backend/wayland/wayland_guarded.cpp
  backend/wayland/guardian_start.cpp
  ${PROJECT_SOURCE_DIR}/guardian/wayland/link.cpp
  backend/wayland/shm_buffer.cpp
  backend/wayland/compose.cpp
)
target_link_libraries(win16 PRIVATE marvisto_wayland_protocols PkgConfig::MARVISTO_WAYLAND_DEPS)
# Where the guardian of a protected run on Wayland is installed.
if(IS_ABSOLUTE "${MARVISTO_LIBEXECDIR}")
  set(_wguard "${MARVISTO_LIBEXECDIR}/marvisto-wguard")
else()
  set(_wguard "${CMAKE_INSTALL_PREFIX}/${MARVISTO_LIBEXECDIR}/marvisto-wguard")
endif()
set_source_files_properties(backend/wayland/guardian_start.cpp PROPERTIES COMPILE_DEFINITIONS MARVISTO_WGUARD_PATH="${_wguard}")
