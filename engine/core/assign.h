#pragma once
// Configuration files of packages written as assignments, one per line:
//   NAME = true | false | number | "text"
//   TABLE.key = "text" | nil
// Blank lines and lines starting with "--" or "#" are comments; a "--" after the value starts a
// comment too. Nothing in such a file is ever run: a line that is not one of these forms is a
// warning naming file and line, and is skipped. Whether a name and its type are wanted is the
// reading package's decision.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/settings.h"

namespace engine {

struct Assignment {
  enum class Type { boolean, number, text, nil };
  std::string name;   // the whole left side: "ARMOR_DROP" or "ARMOR_MATERIALS.mithril"
  std::string table;  // "ARMOR_MATERIALS" for a table entry, empty for a plain name
  std::string key;    // "mithril" for a table entry, else the same as name
  Type type = Type::nil;
  bool boolean = false;
  double number = 0;
  std::string text;
  int line = 0;
};

struct AssignmentFile {
  std::vector<Assignment> assignments;  // in file order
  std::vector<ParseError> warnings;     // lines skipped, with file and line
};

// Parses `text` as the content of the file `name` (used in warnings).
AssignmentFile parse_assignments(std::string_view text, const std::string& name);

// Reads and parses `path`. Nothing when the file does not exist (`*missing` set) or cannot be
// read (`*error` set: a directory, no permission, larger than 1 MiB).
std::optional<AssignmentFile> read_assignments(const std::string& path, bool* missing, std::string* error);

}  // namespace engine
