/*
 * Confines a stored path to a directory by resolving both with weakly_canonical and comparing them
 * component by component.
 */
#include "paths.h"

namespace korvyn {

std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& base,
                                                    const std::filesystem::path& stored,
                                                    const std::filesystem::path& allowed_dir) {
  std::error_code ec;
  const auto dir = std::filesystem::weakly_canonical(allowed_dir, ec);
  if (ec) return std::nullopt;
  const auto target = std::filesystem::weakly_canonical(base / stored, ec);
  if (ec) return std::nullopt;
  auto d = dir.begin(), t = target.begin();
  // Example: with dir /data/files, /data/files/a passes, while /data/filesX/a fails at "filesX",
  // which a plain string prefix test would accept.
  for (; d != dir.end(); ++d, ++t)
    if (t == target.end() || *d != *t) return std::nullopt;
  if (t == target.end()) return std::nullopt;  // the directory itself
  return target;
}

}  // namespace korvyn
