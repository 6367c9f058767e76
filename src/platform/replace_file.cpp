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

}  // namespace

void replace_file(FileSystem& files, const std::string& name, std::string_view bytes) {
  if (character_count(name) > kMaxNameCharacters) {
    throw PlatformError(files.refusal(name, ResultRefusal::NameTooLong));
  }
  const std::unique_ptr<ResultTarget> target = files.find_target(name);
  switch (target->kind()) {
    case ResultTarget::Kind::Folder: throw PlatformError(files.refusal(name, ResultRefusal::Folder));
    case ResultTarget::Kind::Stream:
    case ResultTarget::Kind::Indirect: return target->write_in_place(bytes);
    case ResultTarget::Kind::Missing:
    case ResultTarget::Kind::File: break;
  }
  const std::unique_ptr<NewFile> file = target->create_beside();
  if (file == nullptr) return target->write_in_place(bytes);
  file->write(bytes);
  file->flush();
  if (!file->rename_over()) target->write_in_place(bytes);
}

}  // namespace zirkona
