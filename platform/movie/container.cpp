// Choosing the container from a file name, and the file-backed byte source.
#include <algorithm>
#include <string>

#include "platform/fs/fs.h"
#include "platform/movie/movie.h"
#include "platform/text/ascii.h"

namespace plat {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  ascii_lower_in_place(out);
  return out;
}

class FileSource final : public ByteSource {
 public:
  explicit FileSource(File file) : file_(std::move(file)) {}
  int64_t read(void* buffer, int64_t count) override { return file_.read(buffer, count); }
  bool seek(int64_t position) override {
    // A negative target is refused before the file is touched, and landing anywhere but the
    // requested position counts as failure. io_seek then leaves its own recorded position
    // unchanged.
    return position >= 0 && file_.seek(position, SeekOrigin::kBegin) == position;
  }
  int64_t size() override { return file_.size(); }

 private:
  File file_;
};

}  // namespace

Container container_for_name(std::string_view path) {
  const std::string p = lower(path);
  // The search covers the whole path, folders included, so "clips.wmv/intro.avi" gives asf. It
  // must run before the extension tests, which would answer avi.
  for (const char* wm : {".asf", ".wma", ".wmv"})
    if (p.find(wm) != std::string::npos) return Container::asf;
  const size_t dot = p.find_last_of('.');
  const size_t sep = p.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: in "v1.2/intro" the dot is at 2 and the
  // separator at 4, so the contents are probed.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return Container::probe;
  // The dot stays in ext, so a name ending in a bare dot matches nothing below and is probed.
  const std::string ext = p.substr(dot);
  if (ext == ".mpg" || ext == ".mpeg") return Container::mpeg_system;
  if (ext == ".mpa") return Container::mpeg_audio;
  if (ext == ".mpv") return Container::mpeg_video;
  if (ext == ".avi") return Container::avi;
  if (ext == ".mov") return Container::quicktime;
  return Container::probe;
}

std::unique_ptr<ByteSource> open_file_source(std::string_view program_path) {
  File f;
  if (!f.open(program_path, OpenMode::kRead)) return nullptr;
  return std::make_unique<FileSource>(std::move(f));
}

}  // namespace plat
