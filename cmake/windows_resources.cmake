# Windows resources for the executables: an application manifest and a version resource,
# compiled by the toolchain's resource compiler (windres for MinGW-w64).
#
#   zerudud_windows_resources(TARGET DESCRIPTION [ICON FILE])
#
# gives the executable TARGET both resources, DESCRIPTION being its file description (plain
# text, no double quotes), and with ICON the application icon from the .ico FILE (the first icon
# of the file, which Explorer shows for it and for the files it opens). The version is the project's, from project(). On other systems it
# does nothing, so it can be called unconditionally.

if(WIN32)
  enable_language(RC)
endif()

function(zerudud_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  if(description MATCHES "\"")
    message(FATAL_ERROR "zerudud_windows_resources(${target}): a double quote in the description")
  endif()

  # Windows versions have four numbers; the ones project() leaves out are 0.
  set(numbers)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers "${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  list(JOIN numbers "," zerudud_rc_version_commas)
  list(JOIN numbers "." zerudud_rc_version_dotted)

  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
  set(zerudud_rc_icon "")
  if(arg_ICON)
    set(zerudud_rc_icon "1 ICON \"${arg_ICON}\"")
  endif()
  set(zerudud_rc_target "${target}")
  set(zerudud_rc_internal_name "${target}")
  set(zerudud_rc_description "${description}")
  set(zerudud_rc_assembly_name "ZeruDud.${target}")
  set(templates "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/windows")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/windows_resources/${target}")
  set(zerudud_rc_manifest "${out}.manifest")
  configure_file("${templates}/app.manifest.in" "${out}.manifest" @ONLY)
  # The file name is known only when the build is generated: a second pass fills it in.
  configure_file("${templates}/resources.rc.in" "${out}.rc.in" @ONLY)
  file(GENERATE OUTPUT "${out}.rc" INPUT "${out}.rc.in")

  target_sources(${target} PRIVATE "${out}.rc")
  # The resource compiler reports no dependencies, so a changed manifest or icon alone would not
  # rebuild the resources.
  set(depends "${out}.manifest")
  if(arg_ICON)
    list(APPEND depends "${arg_ICON}")
  endif()
  set_source_files_properties("${out}.rc" TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()
