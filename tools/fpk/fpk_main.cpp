// fpk: packs files into an FPK archive, lists an archive's directory, extracts a member.
#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fpk.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tools/fpk/fpk_writer.h"

namespace {

using fpktool::Bytes;
using fpktool::Layout;
using fpktool::Packing;

int usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  fpk pack OUT.fpk [--layout old|new|hashed] [--mask HEX] [--pack KIND]\n"
               "           [--rule GLOB=KIND]... FILE|NAME=FILE...\n"
               "      KIND is stored, zlc2 or rle0 (default stored); a FILE is stored under its\n"
               "      base name, NAME=FILE under NAME; the first matching --rule decides a\n"
               "      member's kind, else --pack. Members named *.ogg are never ZLC2-packed.\n"
               "  fpk list ARCHIVE\n"
               "      one line per entry: name, data offset, stored size, kind, member size\n"
               "  fpk extract ARCHIVE MEMBER [OUT]\n"
               "      the member's bytes as the game reads them (standard output without OUT)\n");
  return 2;
}

bool read_all(const std::string& path, Bytes& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool parse_kind(const std::string& s, Packing& kind) {
  if (s == "stored")
    kind = Packing::kStored;
  else if (s == "zlc2")
    kind = Packing::kZlc2;
  else if (s == "rle0")
    kind = Packing::kRle0;
  else
    return false;
  return true;
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ends_with_ogg(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ogg";
}

int cmd_pack(int argc, char** argv) {
  if (argc < 1) return usage();
  std::string outPath = argv[0];
  Layout layout = Layout::kOld;
  uint32_t mask = 0;
  Packing defaultKind = Packing::kStored;
  std::vector<std::pair<std::string, Packing>> rules;
  std::vector<fpktool::Member> members;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "fpk: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--layout") {
      std::string v = value();
      if (v == "old")
        layout = Layout::kOld;
      else if (v == "new")
        layout = Layout::kNew;
      else if (v == "hashed")
        layout = Layout::kHashed;
      else
        return usage();
    } else if (a == "--mask") {
      mask = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 16));
    } else if (a == "--pack") {
      if (!parse_kind(value(), defaultKind)) return usage();
    } else if (a == "--rule") {
      std::string v = value();
      size_t eq = v.rfind('=');
      Packing k;
      if (eq == std::string::npos || !parse_kind(v.substr(eq + 1), k)) return usage();
      rules.emplace_back(v.substr(0, eq), k);
    } else {
      size_t eq = a.find('=');
      std::string name = eq == std::string::npos ? base_name(a) : a.substr(0, eq);
      std::string path = eq == std::string::npos ? a : a.substr(eq + 1);
      Bytes data;
      if (!read_all(path, data)) {
        std::fprintf(stderr, "fpk: cannot read %s\n", path.c_str());
        return 1;
      }
      std::string cpName = plat::utf8_to_cp932(name);
      if (cpName.empty() || cpName.size() > 23) {
        std::fprintf(stderr, "fpk: member name \"%s\" must be 1 to 23 bytes in CP932\n",
                     name.c_str());
        return 1;
      }
      Packing kind = defaultKind;
      for (const auto& r : rules) {
        if (fnmatch(r.first.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
          kind = r.second;
          break;
        }
      }
      if (kind == Packing::kZlc2 && ends_with_ogg(name)) {
        // The Ogg reader seeks from the end, which a ZLC2 member cannot do.
        std::fprintf(stderr, "fpk: warning: %s is an Ogg file; stored instead of ZLC2\n",
                     name.c_str());
        kind = Packing::kStored;
      }
      if (kind == Packing::kStored && data.size() >= 4 &&
          (std::memcmp(data.data(), "ZLC2", 4) == 0 || std::memcmp(data.data(), "RLE0", 4) == 0)) {
        std::fprintf(stderr,
                     "fpk: warning: %s begins with a packing magic and will be read as "
                     "packed\n",
                     name.c_str());
      }
      if (data.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "fpk: %s is too large\n", path.c_str());
        return 1;
      }
      fpktool::Member m;
      m.name = cpName;
      m.payload = kind == Packing::kZlc2   ? fpktool::encode_zlc2(data)
                  : kind == Packing::kRle0 ? fpktool::encode_rle0(data)
                                           : std::move(data);
      members.push_back(std::move(m));
    }
  }
  Bytes archive = fpktool::build_archive(members, layout, mask);
  std::FILE* f = std::fopen(outPath.c_str(), "wb");
  if (!f || std::fwrite(archive.data(), 1, archive.size(), f) != archive.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "fpk: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}

const char* kind_name(std::FILE* f, const FPKEntry& e) {
  char magic[4];
  if (e.size < 4 || std::fseek(f, long(e.offset), SEEK_SET) != 0 ||
      std::fread(magic, 1, 4, f) != 4) {
    return "stored";
  }
  if (std::memcmp(magic, "ZLC2", 4) == 0) return "zlc2";
  if (std::memcmp(magic, "RLE0", 4) == 0) return "rle0";
  return "stored";
}

int cmd_list(int argc, char** argv) {
  if (argc != 1) return usage();
  CFPK fpk;
  std::string program = plat::from_os_path(argv[0]);
  if (!fpk.Create(program.c_str())) {
    std::fprintf(stderr, "fpk: cannot open archive %s\n", argv[0]);
    return 1;
  }
  std::FILE* f = std::fopen(argv[0], "rb");
  for (int32_t i = 0; i < fpk.GetFileCount(); ++i) {
    const FPKEntry* e = fpk.GetEntry(i);
    char name[25] = {};
    std::memcpy(name, e->name, 24);
    std::string size = "-";
    if (fpk.Open(name)) size = std::to_string(fpk.GetFileSize());
    fpk.Close();
    std::printf("%s\t%u\t%u\t%s\t%s\n", plat::cp932_to_utf8(name).c_str(), e->offset, e->size,
                f ? kind_name(f, *e) : "?", size.c_str());
  }
  if (f) std::fclose(f);
  return 0;
}

int cmd_extract(int argc, char** argv) {
  if (argc != 2 && argc != 3) return usage();
  CFPK fpk;
  std::string program = plat::from_os_path(argv[0]);
  if (!fpk.Create(program.c_str())) {
    std::fprintf(stderr, "fpk: cannot open archive %s\n", argv[0]);
    return 1;
  }
  std::string member = plat::utf8_to_cp932(argv[1]);
  if (!fpk.Open(member.c_str())) {
    std::fprintf(stderr, "fpk: no member %s in %s\n", argv[1], argv[0]);
    return 1;
  }
  std::FILE* out = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
  if (!out) {
    std::fprintf(stderr, "fpk: cannot write %s\n", argv[2]);
    return 1;
  }
  const int32_t size = fpk.GetFileSize();
  std::vector<uint8_t> buf(65536);
  int64_t total = 0;
  bool ok = true;
  for (;;) {
    int32_t got = fpk.Read(buf.data(), int32_t(buf.size()));
    if (got <= 0) break;
    if (std::fwrite(buf.data(), 1, size_t(got), out) != size_t(got)) {
      ok = false;
      break;
    }
    total += got;
  }
  if (out != stdout)
    ok = std::fclose(out) == 0 && ok;
  else
    ok = std::fflush(out) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "fpk: cannot write the member\n");
    return 1;
  }
  if (total != size) {
    std::fprintf(stderr, "fpk: member %s is damaged: %lld of %d bytes\n", argv[1],
                 static_cast<long long>(total), size);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "pack") return cmd_pack(argc - 2, argv + 2);
  if (cmd == "list") return cmd_list(argc - 2, argv + 2);
  if (cmd == "extract") return cmd_extract(argc - 2, argv + 2);
  return usage();
}
