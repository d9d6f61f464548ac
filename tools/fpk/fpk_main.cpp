// fpk: packs files into an FPK archive, lists an archive's directory, extracts a member.
#include <fnmatch.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/fpk.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"
#include "tools/common/tool_io.h"
#include "tools/fpk/fpk_writer.h"

namespace {

using fpktool::Bytes;
using fpktool::Layout;
using fpktool::Packing;

// Runs the three archive commands: main passes the arguments after the command word to one of them
// and returns its result as the exit status. Packing parses a PackJob, has the checks fill in each
// input's CP932 name, size and final kind, then streams the members to the output and writes the
// directory once the offsets are known. The checks must come first, since write_member relies on
// the sizes and kinds they set. Listing and extracting keep an InputFile beside the CFPK reader:
// one reads raw member bytes through it, the other compares it with the output path.
constexpr const char* kUsage =
    "usage:\n"
    "  fpk pack OUT.fpk [--layout old|new|hashed] [--mask HEX] [--pack KIND]\n"
    "           [--rule GLOB=KIND]... FILE|NAME=FILE...\n"
    "      KIND is stored, zlc2 or rle0. --pack sets the archive's default (stored when not\n"
    "      given); a member whose name matches a --rule gets that rule's kind (the first\n"
    "      matching rule decides). Options may stand anywhere. A FILE is stored under its base\n"
    "      name, NAME=FILE under NAME: 1 to 23 bytes in CP932, unique without regard to case.\n"
    "      Ogg data (beginning \"OggS\") is never ZLC2-packed. OUT, when it exists, must be an\n"
    "      FPK archive. --mask (1 to 8 hex digits) masks a hashed directory.\n"
    "  fpk list ARCHIVE\n"
    "      one line per entry: name, data offset, stored size, kind, member size\n"
    "  fpk extract ARCHIVE MEMBER [OUT]\n"
    "      the member's bytes as the game reads them (standard output without OUT)\n";

// Returns 2 for a wrong command line, where fail returns 1, so a calling script can tell the two
// apart.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "fpk: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Returns 1 in every case: a command ends with `return fail(...)`, and a bool function writes
// `!fail(...)` to report and yield false in one expression.
int fail(const std::string& why) {
  std::fprintf(stderr, "fpk: %s\n", why.c_str());
  return 1;
}

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

// The match is exact and case-sensitive; on an unknown word *kind keeps its old value.
bool parse_kind(const std::string& s, Packing* kind) {
  if (s == "stored")
    *kind = Packing::kStored;
  else if (s == "zlc2")
    *kind = Packing::kZlc2;
  else if (s == "rle0")
    *kind = Packing::kRle0;
  else
    return false;
  return true;
}

bool parse_mask(std::string s, uint32_t* mask) {
  // The 0x prefix is dropped only when something follows it; a bare "0x" keeps its x, which is no
  // hex digit.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
  // At most eight digits are left, so the shifts below fill 32 bits without losing any.
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    const int d = plat::hex_digit_value(c);
    if (d < 0) return false;
    // Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 << 4 | 15 = 31.
    v = v << 4 | uint32_t(d);
  }
  *mask = v;
  return true;
}

// A path that ends in a slash gives an empty name, which check_inputs refuses.
std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// parse_pack sets only the name and the path; check_inputs fills in the other fields.
struct Input {
  std::string name;  // as given (UTF-8)
  std::string path;  // OS path
  // The bytes that go into the directory; at most 23 of them.
  std::string cp932;
  // The final choice, after the default, the rules and the exceptions made for the file's first
  // bytes.
  Packing kind = Packing::kStored;
  // Measured during the checks; stream_input later refuses a file whose length no longer agrees.
  uint64_t size = 0;
};

struct PackJob {
  std::string out;
  Layout layout = Layout::kOld;
  uint32_t mask = 0;
  Packing defaultKind = Packing::kStored;
  // Kept in command-line order, because the first matching glob decides.
  std::vector<std::pair<std::string, Packing>> rules;
  std::vector<Input> inputs;
};

// Options are read wherever they stand, so --pack is the default for every member.
bool parse_pack(int argc, char** argv, PackJob* job, std::string* error) {
  if (argc < 1) {
    *error = "pack needs an output file";
    return false;
  }
  // The first argument is taken as the output whatever it looks like, so options can only stand
  // after it.
  job->out = argv[0];
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takesValue = a == "--layout" || a == "--mask" || a == "--pack" || a == "--rule";
    if (!takesValue) {
      // Only arguments longer than two characters that begin with "--" count as unknown options; a
      // lone "--" or a single dash is taken as a file.
      if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
        *error = "unknown option " + a;
        return false;
      }
      Input in;
      // The first '=' splits, so "a=b=c.bin" packs the file "b=c.bin" as "a". A file whose own
      // path holds '=' must therefore be given as NAME=FILE.
      const size_t eq = a.find('=');
      in.path = eq == std::string::npos ? a : a.substr(eq + 1);
      in.name = eq == std::string::npos ? base_name(a) : a.substr(0, eq);
      job->inputs.push_back(in);
      continue;
    }
    if (i + 1 >= argc) {
      *error = a + " needs a value";
      return false;
    }
    // The value is consumed here, so one that begins with "--" is not read as an option of its
    // own.
    const std::string v = argv[++i];
    if (a == "--layout") {
      if (v == "old")
        job->layout = Layout::kOld;
      else if (v == "new")
        job->layout = Layout::kNew;
      else if (v == "hashed")
        job->layout = Layout::kHashed;
      else {
        *error = "--layout takes old, new or hashed, not " + quoted(v);
        return false;
      }
    } else if (a == "--mask") {
      if (!parse_mask(v, &job->mask)) {
        *error = "--mask takes 1 to 8 hexadecimal digits, not " + quoted(v);
        return false;
      }
    } else if (a == "--pack") {
      if (!parse_kind(v, &job->defaultKind)) {
        *error = "--pack takes stored, zlc2 or rle0, not " + quoted(v);
        return false;
      }
    } else {
      // The last '=' splits here, since the glob may contain one but a kind cannot: "x=*.bin=rle0"
      // gives the glob "x=*.bin". An empty glob is refused.
      const size_t eq = v.rfind('=');
      Packing k;
      if (eq == std::string::npos || eq == 0 || !parse_kind(v.substr(eq + 1), &k)) {
        *error = "--rule takes GLOB=stored|zlc2|rle0, not " + quoted(v);
        return false;
      }
      job->rules.emplace_back(v.substr(0, eq), k);
    }
  }
  if (job->inputs.empty()) {
    *error = "pack needs at least one input file";
    return false;
  }
  // Harmless to the result, as tail_bytes uses the mask only for the hashed layout; hence a
  // warning and not an error.
  if (job->mask != 0 && job->layout != Layout::kHashed)
    std::fprintf(stderr, "fpk: warning: --mask applies only to --layout hashed; not used\n");
  return true;
}

// Every name and input is checked before anything is written, and every fault is reported.
bool check_inputs(PackJob* job) {
  bool ok = true;
  std::map<std::string, size_t> byKey;
  for (size_t i = 0; i < job->inputs.size(); ++i) {
    Input& in = job->inputs[i];
    const std::string cp = plat::utf8_to_cp932(in.name);
    // Converting back and comparing finds any loss: a character with no CP932 form does not
    // survive the round trip.
    if (in.name.empty() || plat::cp932_to_utf8(cp) != in.name) {
      fail("member name " + quoted(in.name) + " (from " + in.path +
           ") has characters CP932 cannot hold");
      ok = false;
      continue;
    }
    // The directory's name field is 24 bytes, so this leaves at least one zero after the name.
    // Twelve two-byte characters make 24 bytes and are already too many.
    if (cp.size() > 23) {
      fail("member name " + quoted(in.name) + " (from " + in.path + ") is " +
           std::to_string(cp.size()) + " bytes in CP932; at most 23 fit");
      ok = false;
      continue;
    }
    in.cp932 = cp;
    // The key is the upper-cased name, so "a.bmp" and "A.BMP" collide. On a collision emplace
    // keeps the first entry, and `it` leads to the earlier input for the message.
    auto [it, fresh] = byKey.emplace(plat::cp932_upper(cp), i);
    if (!fresh) {
      const Input& first = job->inputs[it->second];
      fail("members " + quoted(first.name) + " (from " + first.path + ") and " + quoted(in.name) +
           " (from " + in.path + ") have names the game cannot tell apart");
      ok = false;
    }
  }
  // A second pass over all inputs, so a file that cannot be opened is reported even when its name
  // was already refused.
  for (Input& in : job->inputs) {
    tools::InputFile f;
    std::string why;
    if (!f.open(in.path, &why)) {
      fail(why);
      ok = false;
      continue;
    }
    in.size = f.size();
    // Extraction counts a member's size in an int32_t, so a larger one could not be read back.
    if (in.size > uint64_t(INT32_MAX)) {
      fail(in.path + ": " + std::to_string(in.size) + " bytes; a member holds at most " +
           std::to_string(INT32_MAX));
      ok = false;
      continue;
    }
    char head[4] = {};
    // A file shorter than four bytes cannot hold a mark, so haveHead stays false and both tests on
    // the first bytes are skipped.
    const bool haveHead = in.size >= 4 && ::pread(f.descriptor(), head, 4, 0) == 4;
    in.kind = job->defaultKind;
    for (const auto& rule : job->rules) {
      // The glob is tried against the member name, not the path on disk, so for NAME=FILE it sees
      // NAME. Without FNM_PATHNAME a '*' also matches slashes.
      if (fnmatch(rule.first.c_str(), in.name.c_str(), FNM_CASEFOLD) == 0) {
        in.kind = rule.second;
        break;
      }
    }
    if (haveHead && in.kind == Packing::kZlc2 && std::memcmp(head, "OggS", 4) == 0) {
      // The Ogg reader seeks from the end, which a ZLC2 member cannot do.
      std::fprintf(stderr, "fpk: warning: %s is Ogg data; stored instead of ZLC2\n",
                   in.path.c_str());
      in.kind = Packing::kStored;
    }
    // Only the stored kind needs this: the packed kinds put their own header in front of the data.
    if (haveHead && in.kind == Packing::kStored &&
        (std::memcmp(head, "ZLC2", 4) == 0 || std::memcmp(head, "RLE0", 4) == 0)) {
      // Stored as they are, these bytes would be read as a packed member: an RLE0 member that
      // holds them unchanged reads back exactly.
      std::fprintf(stderr,
                   "fpk: warning: %s begins with a packing mark; packed as RLE0 so that it "
                   "reads back unchanged\n",
                   in.path.c_str());
      in.kind = Packing::kRle0;
    }
  }
  // head_bytes keeps the layout flag in the top byte of the count word, so the count must fit in
  // the lower 24 bits.
  if (job->inputs.size() > 0xFFFFFF) {
    fail("an archive holds at most 16777215 members");
    ok = false;
  }
  return ok;
}

// An existing output is replaced only when it is an archive: anything else is someone's file.
bool check_output(const std::string& out) {
  if (::access(out.c_str(), F_OK) != 0) {
    // Only a missing file counts as a new output; any other cause, such as a directory that may
    // not be searched, stops the command.
    if (errno == ENOENT) return true;
    return !fail(out + ": " + tools::cause_of(errno));
  }
  tools::InputFile f;
  std::string why;
  if (!f.open(out, &why)) return !fail(why);
  CFPK fpk;
  // Being readable as an archive is the test, so the file's extension plays no part.
  if (!fpk.Create(f.program_path().c_str()))
    return !fail(out + " exists and is not an FPK archive; it is left as it is");
  return true;
}

// Offsets and sizes in the directory are 32-bit: the data must end below 4 GiB.
constexpr uint64_t kOffsetLimit = 0xFFFFFFFFull;

// Gives a lower bound that is known before any encoding, so a hopeless job stops early; cmd_pack
// checks the real offsets again as it writes. Two stored files of 2147483647 bytes in the old
// layout need 68 + 4294967294 = 4294967362 bytes and are refused.
bool check_total(const PackJob& job) {
  uint64_t total = fpktool::head_size(job.layout, job.inputs.size());
  for (const Input& in : job.inputs) {
    // The least each member can take: packed members at least their header.
    total += in.kind == Packing::kStored ? in.size : in.kind == Packing::kZlc2 ? 8 : 24;
  }
  if (total > kOffsetLimit) {
    fail(job.out + ": the members take at least " + std::to_string(total) +
         " bytes; an archive's offsets end at 4 GiB (" + std::to_string(kOffsetLimit) +
         "); nothing was written");
    return false;
  }
  return true;
}

// Streams one input file through `consume` in pieces; false with the cause in *why.
template <typename Consume>
bool stream_input(const Input& in, Consume consume, std::string* why) {
  tools::InputFile f;
  if (!f.open(in.path, why)) return false;
  std::vector<uint8_t> buf(1 << 16);
  uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(f.descriptor(), buf.data(), buf.size());
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = in.path + ": " + tools::cause_of(errno);
      return false;
    }
    if (n == 0) break;
    total += uint64_t(n);
    // Tested before the piece is handed on, so a file that has grown never delivers more bytes
    // than its header or directory entry was planned for.
    if (total > in.size) break;
    if (!consume(buf.data(), size_t(n))) return false;  // the output failed: its cause is kept
  }
  // Catches both a file that grew, through the break above, and one that ended early.
  if (total != in.size) {
    *why = in.path + ": changed while it was packed";
    return false;
  }
  return true;
}

// Writes one member at the output's end; false with the cause in *why.
bool write_member(const Input& in, plat::ReplacingFile& out, std::string* why) {
  auto sink = [&out](const uint8_t* p, size_t n) { return out.write(p, n); };
  // The cast loses nothing, as check_inputs limits sizes to INT32_MAX.
  const uint32_t n = uint32_t(in.size);
  bool ok = true;
  if (in.kind == Packing::kStored) {
    ok = stream_input(in, sink, why);
  } else if (in.kind == Packing::kZlc2) {
    // The encoder is told the size up front because the ZLC2 header goes out before the data.
    fpktool::Zlc2Encoder enc(n, sink);
    ok = stream_input(
             in, [&](const uint8_t* p, size_t k) { return enc.feed(p, k); }, why) &&
         enc.finish();
  } else {
    // RLE0's header states the payload size, and runs that do not save space give way to the
    // bytes as they are: one pass measures, the second writes.
    uint64_t packed = 0;
    // This sink only adds up lengths, so the measuring pass keeps no packed output in memory.
    fpktool::Rle0Encoder count([&packed](const uint8_t*, size_t k) {
      packed += k;
      return true;
    });
    ok = stream_input(
             in, [&](const uint8_t* p, size_t k) { return count.feed(p, k); }, why) &&
         count.finish();
    // Runs must be strictly smaller. Three equal bytes pack into 2 and use runs; three different
    // bytes would take 4, so they follow the header unchanged in mode 0. An empty file also gets
    // mode 0.
    const bool runs = packed < in.size;
    Bytes header = fpktool::rle0_header(runs ? uint32_t(packed) : n, n, runs ? 1 : 0);
    ok = ok && out.write(header.data(), header.size());
    if (ok && runs) {
      // The measuring encoder's state is used up, so the second pass starts a fresh one and
      // stream_input opens the file again from its start.
      fpktool::Rle0Encoder enc(sink);
      ok = stream_input(
               in, [&](const uint8_t* p, size_t k) { return enc.feed(p, k); }, why) &&
           enc.finish();
    } else if (ok) {
      ok = stream_input(in, sink, why);
    }
  }
  // An input failure has already set *why; if it is still empty, the output refused the bytes and
  // holds the cause itself.
  if (!ok && why->empty()) *why = out.failure().empty() ? "cannot write" : out.failure();
  return ok;
}

int cmd_pack(int argc, char** argv) {
  PackJob job;
  std::string error;
  if (!parse_pack(argc, argv, &job, &error)) return usage_error(error);
  // The order matters: check_total adds up the sizes and kinds that check_inputs sets.
  if (!check_inputs(&job) || !check_output(job.out) || !check_total(job)) return 1;

  plat::ReplacingFile out;
  std::string why;
  if (!out.open(job.out, &why)) return fail(job.out + ": " + why);
  std::vector<fpktool::Entry> entries;
  // The old layout's directory comes first: its place is kept and written at the end.
  out.write(Bytes(size_t(fpktool::head_size(job.layout, job.inputs.size())), 0).data(),
            size_t(fpktool::head_size(job.layout, job.inputs.size())));
  for (const Input& in : job.inputs) {
    // A member's offset is the output's length before it is written. With three members in the old
    // layout the first one starts at 4 + 3 * 32 = 100.
    const uint64_t at = out.size();
    if (!write_member(in, out, &why)) return fail(job.out + ": " + why + "; nothing was written");
    const uint64_t stored = out.size() - at;
    // The exact test, now that the packed length is known; it also keeps both casts below within
    // 32 bits.
    if (out.size() > kOffsetLimit || stored > uint64_t(INT32_MAX)) {
      return fail(job.out + ": the archive passes 4 GiB at " + in.path +
                  "; an archive's offsets are 32-bit; nothing was written");
    }
    entries.push_back({in.cp932, uint32_t(at), uint32_t(stored)});
  }
  const uint64_t dirOffset = out.size();
  // The last byte may sit at offset 4294967295, which makes the file one byte longer than that,
  // hence the + 1.
  if (dirOffset + fpktool::tail_size(job.layout, entries.size()) > kOffsetLimit + 1) {
    return fail(job.out + ": the directory would end past 4 GiB; nothing was written");
  }
  // head_bytes returns exactly head_size bytes, so writing them at 0 fills the reserved place
  // without touching the first member.
  Bytes head = fpktool::head_bytes(job.layout, entries);
  Bytes tail = fpktool::tail_bytes(job.layout, entries, job.mask, uint32_t(dirOffset));
  // The chain stops at the first failure, so commit is reached only when both directory parts were
  // written.
  if (!out.write_at(0, head.data(), head.size()) || !out.write(tail.data(), tail.size()) ||
      !out.commit(&why)) {
    if (why.empty()) why = out.failure();
    return fail(job.out + ": " + why + "; nothing was written");
  }
  return 0;
}

// Opens an archive given by its OS path; false after reporting why.
bool open_archive(const std::string& path, tools::InputFile* file, CFPK* fpk) {
  std::string why;
  if (!file->open(path, &why)) return !fail(why);
  if (!fpk->Create(file->program_path().c_str())) return !fail(path + ": not an FPK archive");
  return true;
}

// The kind by the member's first bytes, as the reader tells them apart.
const char* kind_name(int fd, const FPKEntry& e) {
  char magic[4];
  // A member too short for a mark, or one whose bytes cannot be read in full, is listed as stored.
  if (e.size < 4 || ::pread(fd, magic, 4, off_t(e.offset)) != 4) return "stored";
  if (std::memcmp(magic, "ZLC2", 4) == 0) return "zlc2";
  if (std::memcmp(magic, "RLE0", 4) == 0) return "rle0";
  return "stored";
}

int cmd_list(int argc, char** argv) {
  if (argc != 1) return usage_error("list takes one archive");
  tools::InputFile file;
  CFPK fpk;
  if (!open_archive(argv[0], &file, &fpk)) return 1;
  std::string text;
  for (int32_t i = 0; i < fpk.GetFileCount(); ++i) {
    const FPKEntry* e = fpk.GetEntry(i);
    // One byte more than the name field, so a name that fills all 24 bytes still ends in a zero.
    char name[25] = {};
    std::memcpy(name, e->name, 24);
    // Opened by its index: a name search per entry made large archives take minutes.
    const std::string size = fpk.OpenEntry(i) ? std::to_string(fpk.GetFileSize()) : "-";
    fpk.Close();
    text += plat::cp932_to_utf8(name) + "\t" + std::to_string(e->offset) + "\t" +
            std::to_string(e->size) + "\t" + kind_name(file.descriptor(), *e) + "\t" + size + "\n";
    // Written in batches of about 64 KiB, so the text does not grow with the archive.
    if (text.size() >= 65536) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0) return fail("cannot write the listing");
  return 0;
}

int cmd_extract(int argc, char** argv) {
  if (argc != 2 && argc != 3)
    return usage_error("extract takes an archive, a member and an output");
  const std::string archive = argv[0], member = argv[1];
  tools::InputFile file;
  CFPK fpk;
  if (!open_archive(archive, &file, &fpk)) return 1;
  const std::string cp = plat::utf8_to_cp932(member);
  // A name that CP932 cannot hold is not looked up by the reader at all.
  if (plat::cp932_to_utf8(cp) != member || !fpk.Open(cp.c_str())) {
    // Reached when the member did not open: the directory is searched by upper-cased name to tell
    // a member that is present but unreadable from one that is missing.
    for (int32_t i = 0; i < fpk.GetFileCount(); ++i) {
      char name[25] = {};
      std::memcpy(name, fpk.GetEntry(i)->name, 24);
      if (plat::cp932_upper(name) == plat::cp932_upper(cp))
        return fail(archive + ": member " + quoted(member) + " is damaged and cannot be opened");
    }
    return fail(archive + ": no member " + quoted(member));
  }
  plat::ReplacingFile out;
  std::string why;
  if (argc == 3) {
    // Without this, the extracted member would take the place of the archive it came from.
    if (file.is_same_file(argv[2])) return fail(std::string(argv[2]) + " is the archive itself");
    if (!out.open(argv[2], &why)) return fail(std::string(argv[2]) + ": " + why);
  }
  const int32_t size = fpk.GetFileSize();
  std::vector<uint8_t> buf(65536);
  int64_t total = 0;
  bool written = true;
  for (;;) {
    // Zero and negative results both end the loop; the byte count below decides whether that was
    // the true end or damage.
    const int32_t got = fpk.Read(buf.data(), int32_t(buf.size()));
    if (got <= 0) break;
    written = argc == 3 ? out.write(buf.data(), size_t(got))
                        : std::fwrite(buf.data(), 1, size_t(got), stdout) == size_t(got);
    if (!written) break;
    total += got;
  }
  const std::string target = argc == 3 ? std::string(argv[2]) : "standard output";
  if (written && total != size) {
    // A damaged member never replaces a good file.
    return fail(archive + ": member " + quoted(member) + " is damaged (" + std::to_string(total) +
                " of " + std::to_string(size) + " bytes)" +
                (argc == 3 ? "; " + target + " left as it was" : std::string()));
  }
  if (argc == 3) {
    // Commit comes only after the size test, so the target is replaced by a complete member or not
    // at all.
    if (!written || !out.commit(&why)) {
      if (why.empty()) why = out.failure();
      return fail(target + ": " + why + "; left as it was");
    }
  } else if (!written || std::fflush(stdout) != 0) {
    return fail("cannot write the member to standard output");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Asked-for help goes to standard output with status 0, whereas a usage error prints the same
  // text to standard error with status 2.
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) return usage_error("no command");
  const std::string cmd = argv[1];
  // Two arguments are skipped, the program and the command word, so each command finds its first
  // operand at argv[0].
  if (cmd == "pack") return cmd_pack(argc - 2, argv + 2);
  if (cmd == "list") return cmd_list(argc - 2, argv + 2);
  if (cmd == "extract") return cmd_extract(argc - 2, argv + 2);
  return usage_error("unknown command " + quoted(cmd));
}
