# Install rules for Linux and other POSIX systems (none for Windows). The layout, under any
# prefix:
#
#   lib/zerudud/         zerudud, zerudud-check and ZERUDUD.ini, which they find beside them
#   bin/                 zerudud and zerudud-check as relative symbolic links into
#                        ../lib/zerudud/, and the zerudud-associate script
#   share/man/           the manual pages
#   share/applications/  the desktop entries (open, and explain in a terminal),
#                        share/mime/packages/ the project file type
#   share/bash-completion/completions/
#                        the bash completions of zerudud-check and zerudud-associate, named
#                        after the commands, where bash-completion loads them on demand
#   share/doc/zerudud/   README.md and LICENSE
#
# The sample settings (packaging/linux/ZERUDUD.ini, with Linux commands; the Windows packages
# take packaging/windows/ZERUDUD.ini) are installed only where no ZERUDUD.ini is yet: an
# install never overwrites a user's settings. Without DESTDIR (an install straight into its
# place), the MIME and desktop databases of the prefix are brought up to date where their tools
# exist; a staged install (DESTDIR, as for packages) leaves that to the package manager.

if(WIN32)
  return()
endif()

set(zerudud_libexec_dir lib/zerudud)
set(zerudud_share_dir share)

set(zerudud_programs zerudud)
if(TARGET zerudud-check)
  list(APPEND zerudud_programs zerudud-check)
endif()
install(TARGETS ${zerudud_programs} RUNTIME DESTINATION ${zerudud_libexec_dir})

# The links are made in the build tree and installed as links, so that they are listed in
# install_manifest.txt like every other file.
set(zerudud_link_dir ${PROJECT_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${zerudud_link_dir})
foreach(program IN LISTS zerudud_programs)
  file(CREATE_LINK ../${zerudud_libexec_dir}/${program} ${zerudud_link_dir}/${program} SYMBOLIC)
  install(FILES ${zerudud_link_dir}/${program} DESTINATION bin)
endforeach()
install(PROGRAMS desktop/zerudud-associate.sh DESTINATION bin RENAME zerudud-associate)

install(CODE "
  set(settings \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${zerudud_libexec_dir}/ZERUDUD.ini\")
  if(EXISTS \"\${settings}\" OR IS_SYMLINK \"\${settings}\")
    message(STATUS \"Kept: \${settings}\")
  else()
    file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/linux/ZERUDUD.ini\"
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${zerudud_libexec_dir}\"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
")

install(FILES man/zerudud.1 man/zerudud-check.1 man/zerudud-associate.1
  DESTINATION ${zerudud_share_dir}/man/man1)
install(FILES man/ZERUDUD.ini.5 DESTINATION ${zerudud_share_dir}/man/man5)
install(FILES desktop/zerudud.desktop desktop/zerudud.explain.desktop
  DESTINATION ${zerudud_share_dir}/applications)
install(FILES desktop/zerudud.xml DESTINATION ${zerudud_share_dir}/mime/packages)
install(FILES completions/zerudud-check completions/zerudud-associate
  DESTINATION ${zerudud_share_dir}/bash-completion/completions)
install(FILES README.md LICENSE DESTINATION ${zerudud_share_dir}/doc/zerudud)

install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    foreach(update IN ITEMS
        \"update-mime-database;\${CMAKE_INSTALL_PREFIX}/${zerudud_share_dir}/mime\"
        \"update-desktop-database;\${CMAKE_INSTALL_PREFIX}/${zerudud_share_dir}/applications\")
      list(GET update 0 tool)
      list(GET update 1 folder)
      find_program(zerudud_\${tool} \${tool})
      if(zerudud_\${tool})
        message(STATUS \"Updating: \${folder}\")
        execute_process(COMMAND \${zerudud_\${tool}} \${folder} RESULT_VARIABLE status
          OUTPUT_QUIET ERROR_QUIET)
        if(NOT status EQUAL 0)
          message(WARNING \"\${tool} \${folder} failed: \${status}\")
        endif()
      endif()
    endforeach()
  endif()
")
