#include "platform/replace_file.h"

#include <memory>

#include "base/floating.h"

namespace zirkona {
namespace {

constexpr std::size_t kMaxNameCharacters = 259;

// Characters, not bytes: a UTF-8 continuation byte starts no character.
std::size_t character_count(std::string_view name) {
  std::size_t count = 0;
  for (const char c : name) count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  return count;
}

// `error`'s message with `note` after it as a sentence of its own.
PlatformError with_note(const PlatformError& error, const char* note) {
  return PlatformError(std::string(error.what()) + ". " + note);
}

// Writes over the target through its own name: no cutting first, so that a failure to open it or
// to write its first bytes leaves the old contents.
void write_in_place(ResultTarget& target, std::string_view bytes) {
  const std::unique_ptr<InPlaceFile> file = target.open_in_place();
  try {
    file->write(bytes);
    file->cut(bytes.size());
    file->flush();
  } catch (const PlatformError& error) {
    // A stream has no old contents to lose.
    if (target.kind() == ResultTarget::Kind::Stream) throw;
    throw with_note(error, kWrittenOverNote);
  }
}

void flush_folder(NewFile& file) {
  try {
    file.flush_folder();
  } catch (const PlatformError& error) {
    throw with_note(error, kNotDurableNote);
  }
}

}  // namespace

void replace_file(FileSystem& files, const std::string& name, std::string_view bytes,
                  std::optional<FileIdentity> input) {
  // 1. Refuse what no result may replace, before anything is touched.
  if (character_count(name) > kMaxNameCharacters) {
    throw PlatformError(files.refusal(name, ResultRefusal::NameTooLong));
  }
  const std::unique_ptr<ResultTarget> target = files.find_target(name);
  const ResultTarget::Kind kind = target->kind();
  switch (kind) {
    case ResultTarget::Kind::Folder: throw PlatformError(files.refusal(name, ResultRefusal::Folder));
    case ResultTarget::Kind::System: throw PlatformError(files.refusal(name, ResultRefusal::System));
    case ResultTarget::Kind::Stream: return write_in_place(*target, bytes);
    case ResultTarget::Kind::File:
    case ResultTarget::Kind::Indirect:
      if (input.has_value() && target->identity() == input) {
        throw PlatformError(files.refusal(name, ResultRefusal::InputFile));
      }
      if (kind == ResultTarget::Kind::Indirect) return write_in_place(*target, bytes);
      break;
    case ResultTarget::Kind::Missing: break;
  }

  // 2. The new contents, complete and durable, in a file of their own.
  const std::unique_ptr<NewFile> file = target->create_beside();
  if (file == nullptr) return write_in_place(*target, bytes);
  file->write(bytes);
  file->flush();

  // 3. The name: linked where it is free, so nothing is left to remove; else the one-step rename,
  // which replaces whatever has the name by now.
  if (kind == ResultTarget::Kind::Missing && file->link_as_target()) return flush_folder(*file);
  if (!file->rename_over()) return write_in_place(*target, bytes);
  flush_folder(*file);
}

}  // namespace zirkona
