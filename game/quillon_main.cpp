// Entry point of the game executable.
#include <cstdio>

int main() {
  std::fprintf(stderr, "quillon: no game data is installed yet\n");
  return 1;
}
