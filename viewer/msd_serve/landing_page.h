// The front page's files, built into the program from page/ (index.html,
// page.js, page.css), so that no request ever reads a file of its own
// choosing.
#pragma once

#include <string_view>

namespace viewer {

struct PageFile {
  std::string_view Path;  // "/", "/page.js", ...
  std::string_view ContentType;
  std::string_view Content;
};

// The file served at Path; nullptr when there is none.
const PageFile* FindPageFile(std::string_view Path);

}  // namespace viewer
