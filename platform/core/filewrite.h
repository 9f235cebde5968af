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

// The same in pieces, for files too large to hold at once: open, write
// as often as needed, commit. A writer dropped before its commit, or a
// step that fails, leaves the earlier file as it was. A file that is
// only scratch (durable false) is not synced to the disk before the
// rename.
class WholeFileWriter {
public:
    WholeFileWriter() = default;
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    ~WholeFileWriter();
    bool open(const std::string& path, std::string* error, bool durable = true);
    bool write(std::string_view bytes, std::string* error);
    bool commit(std::string* error);

private:
    bool fail(int code, std::string* error);
    std::string path_, target_, temporary_;
    int fd_ = -1;
    bool durable_ = true;
};

}  // namespace tvplat
