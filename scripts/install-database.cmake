# Copies the delivered database template to TARGET unless a database is already there.
# Usage: cmake -DTEMPLATE=<template.db> -DTARGET=<app>/Database/Quotation.db -P install-database.cmake
if(EXISTS "${TARGET}")
  return()
endif()
get_filename_component(target_dir "${TARGET}" DIRECTORY)
file(MAKE_DIRECTORY "${target_dir}")
# Copied under a temporary name and renamed, so an interrupted build leaves no half database.
file(COPY_FILE "${TEMPLATE}" "${TARGET}.part")
file(CHMOD "${TARGET}.part" PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${TARGET}.part" "${TARGET}")
message(STATUS "Installed the delivered database at ${TARGET}")
