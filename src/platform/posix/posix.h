// What both Linux backends share: paths, error texts and standard error in POSIX terms.
#pragma once

#include <string>
#include <string_view>

#include "base/text_rules.h"

namespace zirkona {

// `name` made absolute from the working directory `cwd`, with "." and ".." folded and links left
// alone ("/a/b" and "../c" give "/a/c").
std::string absolute_path(std::string_view cwd, std::string_view name);

// The working directory, for the absolute paths in messages.
std::string current_directory();

// The system's description of an error number without trailing blanks and full stops.
std::string system_error_text(int error_number);

// Writes `text` to standard error as it stands, all of it unless nobody is listening there.
void write_to_stderr(std::string_view text) noexcept;

// Writes "title: text" and a line break to standard error without allocating, so that it works
// when memory has run out. On a terminal control characters are shown escaped, so that no text
// of a point file or a file name can act on the terminal or forge a line; to a file or a pipe the
// text goes as it is, for scripts that compare it. Either way a CR that `cr` calls a line break
// becomes LF; the title is data.
void write_message_line(std::string_view title, std::string_view text,
                        CarriageReturn cr = CarriageReturn::LineBreak) noexcept;

}  // namespace zirkona
