# The windows preset (QUELVO_WINDOWS_HOST_ONLY): the Windows half of the host,
# plain Win32 and standard C++ from src/host/win plus the shared plain files
# of src/host it needs, and its tests, as Windows executables. No Qt: the full
# Windows program, which needs a Windows Qt, is the normal build of this tree
# with a Windows Qt and then only adds the Qt side (src/CMakeLists.txt).

if(NOT WIN32)
  message(FATAL_ERROR "QUELVO_WINDOWS_HOST_ONLY builds for Windows: use the windows preset "
                      "(cmake/mingw-w64-x86_64.cmake)")
endif()

# No Qt here, so nothing for moc or rcc.
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTORCC OFF)

configure_file(${CMAKE_SOURCE_DIR}/src/app_info.h.in ${CMAKE_BINARY_DIR}/generated/app_info.h @ONLY)

# Unicode Win32 calls, Windows 10 as the oldest system.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

file(GLOB _win_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/host/win/*.cpp ${CMAKE_SOURCE_DIR}/src/host/win/*.h)
add_library(quelvo_win_host STATIC ${_win_sources}
  ${CMAKE_SOURCE_DIR}/src/host/instance_lock.cpp
  ${CMAKE_SOURCE_DIR}/src/host/installer.cpp
  ${CMAKE_SOURCE_DIR}/src/host/serial_port_name.cpp)
target_include_directories(quelvo_win_host PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quelvo_win_host PUBLIC crypt32 winspool shell32 ole32 uuid advapi32)

include(cmake/WindowsIcon.cmake)
quelvo_windows_icon(QUELVO_ICON_DIR)

if(QUELVO_TESTS)
  enable_testing()
  add_subdirectory(tests/host/win)
endif()
