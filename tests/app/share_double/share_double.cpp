// A stand-in for the share library: it records every call in order, answers the challenge
// with the length the test chooses, and keeps the credentials it was given. Built a second time
// without its dialog function.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string g_log;
int g_answerLength = 8;
uint8_t g_key[64], g_secret[64];
int g_keyLength = 0, g_secretLength = 0;

void Note(const std::string& call) {
  if (!g_log.empty()) g_log += ' ';
  g_log += call;
}

// The texts the tests hand over are ASCII.
std::string Narrow(const char16_t* text) {
  if (!text) return "null";
  std::string out;
  while (*text) out += char(*text++);
  return out;
}

}  // namespace

extern "C" {

// The mask byte i that the answer makes: the tests compute masked credentials from it.
uint8_t share_double_mask_byte(int i) {
  return uint8_t(0x41 + i * 3);
}

void share_double_reset(int answerLength) {
  g_log.clear();
  g_answerLength = answerLength;
  g_keyLength = g_secretLength = 0;
}
const char* share_double_log() {
  return g_log.c_str();
}
int share_double_credentials(uint8_t* key, uint8_t* secret) {
  std::memcpy(key, g_key, size_t(g_keyLength));
  std::memcpy(secret, g_secret, size_t(g_secretLength));
  return g_keyLength * 100 + g_secretLength;
}

int ChangeKey(const char* challenge, char* answer, int length) {
  Note("ChangeKey(" + std::to_string(length) + ")");
  // Never more than the buffer holds, whatever length it reports.
  for (int i = 0; i < length && i < g_answerLength; ++i)
    answer[i] = char(uint8_t(challenge[i]) ^ share_double_mask_byte(i));
  return g_answerLength;
}

int SetAPIKey(const uint8_t* key, int keyLength, const uint8_t* secret, int secretLength) {
  Note("SetAPIKey(" + std::to_string(keyLength) + "," + std::to_string(secretLength) + ")");
  g_keyLength = keyLength < 64 ? keyLength : 64;
  g_secretLength = secretLength < 64 ? secretLength : 64;
  std::memcpy(g_key, key, size_t(g_keyLength));
  std::memcpy(g_secret, secret, size_t(g_secretLength));
  return 1;
}

int SetStatus(const char16_t* text) {
  Note("SetStatus(" + Narrow(text) + ")");
  return 1;
}
int SetStorePath(const char16_t* path) {
  Note("SetStorePath(" + Narrow(path) + ")");
  return 1;
}
int SetImage(const char16_t* path) {
  Note("SetImage(" + Narrow(path) + ")");
  return 1;
}

#ifndef SHARE_DOUBLE_WITHOUT_DIALOG
int DoModal(int value) {
  Note("DoModal(" + std::to_string(value) + ")");
  return 1;
}
#endif

}  // extern "C"
