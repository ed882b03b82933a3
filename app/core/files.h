// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include "app/core/status.h"

#include <filesystem>
#include <string>

namespace vantrel {

// The status of a failed system call on `file` from its errno: the disk full, no permission,
// missing, or an input/output error, with `doing` ("read", "create", …) and the system's words.
Status FileError(int error, const std::filesystem::path& file, const std::string& doing);

// Reads a regular file completely; the failure names the file and the cause.
Status ReadFileBytes(const std::filesystem::path& path, std::string* bytes);

// Replaces the file with `bytes` so that readers and a crash see either the old or the new
// content, never a mix: the bytes go to a temporary file beside it, are flushed, then renamed
// over it. A symbolic link is followed, so the file it points at is replaced, not the link.
// An existing file keeps its permission bits.
Status WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

} // namespace vantrel
