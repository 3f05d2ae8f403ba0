# The Wayland backend: libwayland-client, xkbcommon for keys, and the
# protocols' client code made at build time by wayland-scanner. xdg-shell
# comes from wayland-protocols; the two wlr protocols that sway offers are
# in no Debian package of their own, so their descriptions sit in protocols/.
enable_language(C)
pkg_check_modules(MARVISTO_WAYLAND_DEPS REQUIRED IMPORTED_TARGET wayland-client wayland-cursor xkbcommon)
pkg_check_modules(MARVISTO_WAYLAND_SCANNER REQUIRED wayland-scanner wayland-protocols)
pkg_get_variable(MARVISTO_WAYLAND_SCANNER_BIN wayland-scanner wayland_scanner)
pkg_get_variable(MARVISTO_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

set(_wl_out ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${_wl_out})
set(_wl_protocols
  ${MARVISTO_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  ${CMAKE_CURRENT_SOURCE_DIR}/backend/wayland/protocols/wlr-layer-shell-unstable-v1.xml
  ${CMAKE_CURRENT_SOURCE_DIR}/backend/wayland/protocols/wlr-input-inhibitor-unstable-v1.xml)
set(_wl_code)
set(_wl_headers)
foreach(_xml IN LISTS _wl_protocols)
  get_filename_component(_name ${_xml} NAME_WE)
  add_custom_command(
    OUTPUT ${_wl_out}/${_name}-client.h ${_wl_out}/${_name}.c
    COMMAND ${MARVISTO_WAYLAND_SCANNER_BIN} client-header ${_xml} ${_wl_out}/${_name}-client.h
    COMMAND ${MARVISTO_WAYLAND_SCANNER_BIN} private-code ${_xml} ${_wl_out}/${_name}.c
    DEPENDS ${_xml}
    COMMENT "wayland-scanner: ${_name}"
    VERBATIM)
  list(APPEND _wl_code ${_wl_out}/${_name}.c)
  list(APPEND _wl_headers ${_wl_out}/${_name}-client.h)
endforeach()

# The generated code is tables of interfaces, in C; the C++-only warning
# flags mean nothing to it.
add_library(marvisto_wayland_protocols STATIC ${_wl_code} ${_wl_headers})
get_target_property(_wl_opts marvisto_wayland_protocols COMPILE_OPTIONS)
if(_wl_opts)
  list(REMOVE_ITEM _wl_opts -Wnon-virtual-dtor)
  set_target_properties(marvisto_wayland_protocols PROPERTIES COMPILE_OPTIONS "${_wl_opts}")
endif()
# Tables only: the client library and a test's server library both fit them.
target_include_directories(marvisto_wayland_protocols PUBLIC ${_wl_out} ${MARVISTO_WAYLAND_DEPS_INCLUDE_DIRS})

target_sources(win16 PRIVATE
  backend/wayland/wayland.cpp
  backend/wayland/wayland_wake.cpp
  backend/wayland/wayland_outputs.cpp
  backend/wayland/wayland_seat.cpp
  backend/wayland/wayland_shells.cpp
  backend/wayland/wayland_present.cpp
  backend/wayland/shm_buffer.cpp
  backend/wayland/compose.cpp
  backend/wayland/text.cpp
)
target_link_libraries(win16 PRIVATE marvisto_wayland_protocols PkgConfig::MARVISTO_WAYLAND_DEPS)
