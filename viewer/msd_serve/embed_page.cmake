# Writes OUTPUT, a C++ source holding the front page's files (index.html,
# page.js, page.css of the folder PAGE) as raw strings, with the table that
# landing_page.h declares.
set(entries "")
set(body "")
foreach(item "index.html|/|text/html; charset=utf-8" "page.js|/page.js|text/javascript; charset=utf-8"
             "page.css|/page.css|text/css; charset=utf-8")
  string(REPLACE "|" ";" fields "${item}")
  list(GET fields 0 file)
  list(GET fields 1 path)
  list(GET fields 2 type)
  file(READ "${PAGE}/${file}" content)
  string(MAKE_C_IDENTIFIER "${file}" name)
  string(APPEND body "const char k_${name}[] = R\"PAGE_FILE(${content})PAGE_FILE\";\n")
  string(APPEND entries "    {\"${path}\", \"${type}\", {k_${name}, sizeof k_${name} - 1}},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by embed_page.cmake from viewer/msd_serve/page; not to be edited.
#include \"msd_serve/landing_page.h\"

namespace viewer {

namespace {

${body}
const PageFile kFiles[] = {
${entries}    {\"/index.html\", \"text/html; charset=utf-8\", {k_index_html, sizeof k_index_html - 1}},
};

}  // namespace

const PageFile* FindPageFile(std::string_view Path) {
  for (const PageFile& File : kFiles)
    if (File.Path == Path) return &File;
  return nullptr;
}

}  // namespace viewer
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
