// The share library's binding, the hand-over of credentials at start-up and the share request.
#include "app/share.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/image_slots.h"
#include "app/ini_file.h"
#include "app/quillon.h"
#include "app/save_folder.h"
#include "foundation/max_path.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace {

constexpr char kConfigFile[] = "Quillon.ini";
constexpr char kShareSection[] = "share";
constexpr char kPictureName[] = "twitter.png";  // holds JPEG data, as the library expects
constexpr char kWatermark[] = "twitwm.kg";

template <typename F>
bool Bind(plat::ModuleHandle module, const char* name, F* out) {
  *out = reinterpret_cast<F>(plat::module_symbol(module, name));
  return *out != nullptr;
}

// The share settings of the configuration file; the credentials are read into buffers the
// caller zeroes.
struct ShareSettings {
  char library[kMaxPath] = {};
  char key[64] = {};
  char secret[96] = {};
  char status[512] = {};
  ~ShareSettings() {
    ZeroSecret(key, sizeof key);
    ZeroSecret(secret, sizeof secret);
  }
};

}  // namespace

void ZeroSecret(void* data, size_t size) {
  // Through a volatile pointer, so the compiler cannot drop the stores as dead.
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

bool ShareLibrary::Load(const char* path) {
  Clear();
  module = plat::load_module(path ? path : "");
  if (!module) return false;
  if (!Bind(module, "ChangeKey", &changeKey) || !Bind(module, "SetAPIKey", &setApiKey) ||
      !Bind(module, "SetStatus", &setStatus) || !Bind(module, "SetImage", &setImage) ||
      !Bind(module, "SetStorePath", &setStorePath) || !Bind(module, "DoModal", &doModal))
    return false;

  std::srand(unsigned(std::time(nullptr)));
  char challenge[kShareChallengeLength];
  char answer[kShareChallengeLength] = {};
  for (char& c : challenge) c = char('A' + std::rand() % 26);
  const int n = changeKey(challenge, answer, kShareChallengeLength);
  if (n > 0) {
    // An answer said to be longer than the challenge still only has the challenge's bytes.
    const int length = n < kShareChallengeLength ? n : kShareChallengeLength;
    mask.resize(size_t(length));
    for (int i = 0; i < length; ++i) mask[size_t(i)] = uint8_t(challenge[i] ^ answer[i]);
  }
  ZeroSecret(challenge, sizeof challenge);
  ZeroSecret(answer, sizeof answer);
  available = 1;
  return true;
}

void ShareLibrary::MaskKey(const uint8_t* source, uint8_t* destination, int length) const {
  for (int i = 0; i < length; ++i)
    destination[i] = mask.empty() ? source[i] : uint8_t(source[i] ^ mask[size_t(i) % mask.size()]);
}

void ShareLibrary::Clear() {
  if (!mask.empty()) ZeroSecret(mask.data(), mask.size());
  *this = ShareLibrary{};
}

void ShareLibrary::Unload() {
  plat::free_module(module);
  Clear();
}

bool CQuillon::BindShareLibrary() {
  ShareSettings settings;
  char path[kMaxPath];
  PathJoin(path, sizeof path, env.installFolder.GetString(), kConfigFile);
  GetIniString(path, kShareSection, "library", "", settings.library, sizeof settings.library);
  // Without the library or with credentials of the wrong size the feature stays off.
  if (!settings.library[0]) return false;
  const size_t keyLength =
      GetIniString(path, kShareSection, "key", "", settings.key, sizeof settings.key);
  const size_t secretLength =
      GetIniString(path, kShareSection, "secret", "", settings.secret, sizeof settings.secret);
  if (keyLength != kShareKeyLength || secretLength != kShareSecretLength) return false;
  GetIniString(path, kShareSection, "status", "", settings.status, sizeof settings.status);

  // The setting names the library as an absolute path of the system.
  if (!shareLibrary.Load(settings.library)) return false;
  const std::u16string store =
      plat::utf8_to_utf16(plat::to_os_path(env.saveFolder.GetString()));
  shareLibrary.setStorePath(store.c_str());
  uint8_t key[kShareKeyLength], secret[kShareSecretLength];
  shareLibrary.MaskKey(reinterpret_cast<const uint8_t*>(settings.key), key, kShareKeyLength);
  shareLibrary.MaskKey(reinterpret_cast<const uint8_t*>(settings.secret), secret,
                       kShareSecretLength);
  shareLibrary.setApiKey(key, kShareKeyLength, secret, kShareSecretLength);
  ZeroSecret(key, sizeof key);
  ZeroSecret(secret, sizeof secret);
  const std::u16string status = plat::utf8_to_utf16(settings.status);
  shareLibrary.setStatus(status.c_str());
  shareAvailable = true;
  return true;
}

void CQuillon::ReleaseShareLibrary() {
  shareLibrary.Unload();
  shareAvailable = false;
}

bool CQuillon::ShareScreenshot() {
  if (!shareAvailable) return false;
  const std::string picture = SaveFolderPath(env.saveFolder.GetString(), kPictureName);
  const std::u16string shown = plat::utf8_to_utf16(plat::to_os_path(picture));
  // A path that does not fit the library's buffer is not handed over: the dialog then opens
  // without a picture.
  const bool fits = !picture.empty() && shown.size() < size_t(kSharePathUnits);
  bool saved = false;
  if (fits) {
    const DrawIdle idle = WaitForDrawThread();
    if (loaders().LoadImageSlot(kWatermark, kShareWatermarkSlot, nullptr)) {
      CDD9Texture& watermark = images.At(idle, kShareWatermarkSlot);
      if (d3d.Edit(idle).BeginScene()) {
        watermark.Draw(nullptr, nullptr, true);
        d3d.Edit(idle).EndScene();
      }
      watermark.Release();
    }
    SnapshotScreen();
    saved = images.At(idle, kCaptureSlot).SaveAsJpeg(picture.c_str());
  }
  shareLibrary.setImage(saved ? shown.c_str() : nullptr);
  shareLibrary.doModal(0);
  return true;
}
