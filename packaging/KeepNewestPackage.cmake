# Run by cpack once it has made the package, before moving it into the
# output folder: the packages of other builds there go, so that the folder
# holds one morvane_*.deb to install.
set(names "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  list(APPEND names "${name}")
endforeach()
file(GLOB others "${CPACK_PACKAGE_DIRECTORY}/morvane_*.deb")
foreach(other IN LISTS others)
  get_filename_component(name "${other}" NAME)
  if(NOT name IN_LIST names)
    file(REMOVE "${other}")
  endif()
endforeach()
