# Folders are the architecture: each folder of the product is one library target, and a target
# sees the headers of its own folder and of the targets that it links, no others. Headers are
# included by folder (`#include <translation/message_handling.h>`), so each target gets an include
# root of its own in the build tree that holds only a link to its folder: a folder that includes
# a header of a folder above it, which it does not link, does not build.

set(KORVALITH_FOLDER_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/folder_includes")

# korvalith_folder_target(<target> <folder> [sources...]): the static library of <folder> (a path
# below the source root, such as `tools/korvalith/host`), with the folder's include root as its
# public include directory.
function(korvalith_folder_target target folder)
    add_library(${target} STATIC ${ARGN})
    set(root "${KORVALITH_FOLDER_INCLUDE_ROOT}/${folder}")
    set(source "${PROJECT_SOURCE_DIR}/${folder}")
    set(link "${root}/${folder}")
    get_filename_component(linkParent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${linkParent}")
    set(linked "")
    if(IS_SYMLINK "${link}")
        file(READ_SYMLINK "${link}" linked)
    endif()
    if(NOT linked STREQUAL source)
        file(REMOVE "${link}")
        file(CREATE_LINK "${source}" "${link}" RESULT linkResult SYMBOLIC)
        if(NOT linkResult EQUAL 0)
            # Windows without the right to make symbolic links: the folders build, unchecked.
            message(STATUS "${folder}: no link in the build tree (${linkResult}); its includes are not checked")
            target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>")
            return()
        endif()
    endif()
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()
