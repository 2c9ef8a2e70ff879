# Run by `cmake --install` (ScoutInstall.cmake): installs the desktop entry
# with the installed program's full path in its Exec line. A menu starts the
# entry with the session's PATH, which holds PREFIX/bin only if that folder
# existed at login (Debian's ~/.profile adds ~/.local/bin then), so an entry
# that named the program alone would find nothing until the next login.
# Wants scout_desktop_source, scout_binary_dir, scout_bindir and
# scout_datadir; CMAKE_INSTALL_PREFIX is the prefix of this install
# (--prefix), and file(INSTALL) adds DESTDIR.
if(IS_ABSOLUTE "${scout_bindir}")
  set(scout_program "${scout_bindir}/morvane-scout")
else()
  get_filename_component(scout_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  set(scout_program "${scout_prefix}/${scout_bindir}/morvane-scout")
endif()
# The Exec value's rules: a path with a reserved character goes in double
# quotes, inside which " ` $ and \ take a backslash; a literal % is %%; and
# the entry file's own escapes then double every backslash.
set(scout_exec "${scout_program}")
if(scout_exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" scout_exec "${scout_exec}")
  string(REPLACE "\"" "\\\"" scout_exec "${scout_exec}")
  string(REPLACE "`" "\\`" scout_exec "${scout_exec}")
  string(REPLACE "$" "\\$" scout_exec "${scout_exec}")
  set(scout_exec "\"${scout_exec}\"")
endif()
string(REPLACE "%" "%%" scout_exec "${scout_exec}")
string(REPLACE "\\" "\\\\" scout_exec "${scout_exec}")

file(READ "${scout_desktop_source}" scout_entry)
string(REGEX MATCH "\nExec=[^\n]*" scout_exec_line "${scout_entry}")
string(REPLACE "${scout_exec_line}" "\nExec=${scout_exec}" scout_entry "${scout_entry}")
set(scout_entry_dir "${scout_binary_dir}/desktop-entry")
file(MAKE_DIRECTORY "${scout_entry_dir}")
file(WRITE "${scout_entry_dir}/morvane-scout.desktop" "${scout_entry}")
if(IS_ABSOLUTE "${scout_datadir}")
  set(scout_applications "${scout_datadir}/applications")
else()
  set(scout_applications "${CMAKE_INSTALL_PREFIX}/${scout_datadir}/applications")
endif()
file(INSTALL DESTINATION "${scout_applications}" TYPE FILE FILES "${scout_entry_dir}/morvane-scout.desktop")
