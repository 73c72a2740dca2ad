#pragma once

#include <filesystem>
#include <optional>

namespace korvyn {

// `stored` joined to `base` (an absolute `stored` stays as it is), accepted
// only when it resolves, links followed, to a location strictly inside
// `allowed_dir`. Anything else gives nothing.
std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& base,
                                                    const std::filesystem::path& stored,
                                                    const std::filesystem::path& allowed_dir);

}  // namespace korvyn
