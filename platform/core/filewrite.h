// Writing a file whole or not at all. Every file the host writes (the
// drawing file, the registry file, dialog image dumps) goes through here:
// the bytes go to a temporary beside the file, every write, the sync and
// the close are checked, and only then is the temporary renamed over the
// file. A failure removes the temporary, leaves the earlier file as it
// was and says why ("can't write d.tvds: No space left on device").
#pragma once

#include <string>
#include <string_view>

namespace tvplat {

// Writes bytes as the whole of the file at path. A path that is a link is
// written through to its target (the link stays a link); a target that
// exists and is not a regular file (a folder, a FIFO, a device) is
// refused. An existing file keeps its permissions.
bool writeFileWhole(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace tvplat
