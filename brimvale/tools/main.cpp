// Program entry: starts the IDE.
#include <cstdio>

int main() {
  std::puts("Brimvale is starting...");
  std::puts("Brimvale is shutting down...");
  return 0;
}
