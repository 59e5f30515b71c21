# Writes a C++ source that holds the page's files as byte arrays, one WebAsset each (see
# view_assets.h), so that the tool serves them without reading anything at run time.
#   cmake -DOUTPUT=file.cpp -DASSETS="dir/index.html|dir/view.js|..." -P embed_assets.cmake
# The URL path of a file is "/" followed by its name; index.html is also "/".

function(content_type name result)
    get_filename_component(extension "${name}" LAST_EXT)
    if(extension STREQUAL ".html")
        set(type "text/html; charset=utf-8")
    elseif(extension STREQUAL ".js")
        set(type "text/javascript; charset=utf-8")
    elseif(extension STREQUAL ".css")
        set(type "text/css; charset=utf-8")
    else()
        message(FATAL_ERROR "embed_assets: no content type for ${name}")
    endif()
    set(${result} "${type}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" ASSETS "${ASSETS}")
set(source "// Made by embed_assets.cmake from the files in tools/korvalith/view/web; not to be edited.\n")
string(APPEND source "#include \"view_assets.h\"\n\nnamespace korvalith::tool {\n\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(asset IN LISTS ASSETS)
    get_filename_component(name "${asset}" NAME)
    file(READ "${asset}" bytes HEX)
    string(LENGTH "${bytes}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
    # Lines of 16 bytes.
    string(REGEX REPLACE "(('[^']+',){16})" "\\1\n    " bytes "${bytes}")
        # A closing zero beyond the size, so that an empty file still makes an array.
    string(APPEND source "const char kAsset${index}[] = {\n    ${bytes}'\\0'\n};\n\n")
    content_type("${name}" type)
    string(APPEND table "    {\"/${name}\", \"${type}\", {kAsset${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "} // namespace\n\nconst std::vector<WebAsset>& webAssets()\n{\n")
string(APPEND source "    static const std::vector<WebAsset> assets = {\n${table}    };\n    return assets;\n}\n\n")
string(APPEND source "} // namespace korvalith::tool\n")

# Rewritten only when it changes, so that an unchanged page rebuilds nothing.
file(WRITE "${OUTPUT}.new" "${source}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
